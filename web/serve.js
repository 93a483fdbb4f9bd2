// A plain static server for the page on localhost: serves DIR at
// http://127.0.0.1:PORT/ (index.html at /). PORT 0 takes a free port. The
// address goes to standard output as the first line.
//
//   node web/serve.js DIR [PORT]
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
  ".data": "application/octet-stream", ".md": "text/plain; charset=utf-8", ".png": "image/png",
};

function serve(root, port, host = "127.0.0.1") {
  const base = path.resolve(root);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch (e) {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith("/")) name += "index.html";
    // Only files under the directory are served.
    const file = path.resolve(base, "." + name);
    if (file !== base && !file.startsWith(base + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream",
                                "Cache-Control": "no-cache" });
      response.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

module.exports = { serve };

if (require.main === module) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error("usage: node web/serve.js DIR [PORT]");
    process.exit(2);
  }
  serve(root, Number(port || 0)).then((server) => {
    console.log("http://127.0.0.1:" + server.address().port + "/index.html");
  }, (error) => {
    console.error("serve.js: " + error.message);
    process.exit(1);
  });
}
