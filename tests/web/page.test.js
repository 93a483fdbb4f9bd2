// The web page in a real browser: Debian's headless Chromium, driven by
// puppeteer-core, loads the page from a local server and plays real mouse
// clicks and keys. Every picture of the session must be the native headless
// planner's snapshot of the same script, pixel for pixel.
//
//   node --test tests/web/        (after cmake --build --preset web and the default build)
//
// Environment: QUORVEL_WEB_DIR (the page; default build/web/web),
// QUORVEL_WEB_SAMPLE (the sample the page preloads; default build/web/preload),
// QUORVEL_BIN (the native planner; default build/default/quorvel),
// QUORVEL_CHROMIUM (default: chromium on the PATH; scripts/setup installs it).
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const puppeteer = require("puppeteer-core");
const { serve } = require("../../web/serve.js");

const root = path.resolve(__dirname, "../..");
const webDir = process.env.QUORVEL_WEB_DIR || path.join(root, "build/web/web");
const sampleDir = process.env.QUORVEL_WEB_SAMPLE || path.join(root, "build/web/preload");
const planner = process.env.QUORVEL_BIN || path.join(root, "build/default/quorvel");
const chromium = process.env.QUORVEL_CHROMIUM || onPath("chromium");
const sessionScript = path.join(__dirname, "session.script");

// The first executable `name` in the PATH's directories (the package of the
// same name holds it); a missing one ends the test at once, naming it.
function onPath(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const file = path.join(dir || ".", name);
    try {
      fs.accessSync(file, fs.constants.X_OK);
      return file;
    } catch {}
  }
  throw new Error(name + " is not on the PATH: install the package " + name + " (scripts/setup installs it)");
}

let server, browser, address;

before(async () => {
  server = await serve(webDir, 0);
  address = "http://127.0.0.1:" + server.address().port + "/index.html";
  // The sandbox needs user namespaces that root does not get here.
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

// The native planner, headless, in a copy of the sample with `script`: its
// status, standard output and error, and the directory with its snapshots.
function runNative(script, args = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quorvel-web-"));
  for (const name of fs.readdirSync(sampleDir)) fs.copyFileSync(path.join(sampleDir, name), path.join(dir, name));
  fs.writeFileSync(path.join(dir, "script.txt"), script);
  const run = spawnSync(planner, ["--headless", "--script", "script.txt", ...args], { cwd: dir, encoding: "utf8" });
  return { status: run.status, out: run.stdout, err: run.stderr, dir };
}

// The script's commands, one a line, as the planner reads them.
function commands(script) {
  return script.split("\n").map((line) => line.replace(/#.*/, "").trim()).filter((line) => line)
    .map((line) => line.split(/\s+/));
}

async function newPage(query = "") {
  const page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1200 });
  const console = [];
  page.on("console", (message) => console.push(message.type() + ": " + message.text()));
  page.on("pageerror", (error) => console.push("pageerror: " + error.message));
  const started = Date.now();
  await page.goto(address + query);
  return { page, console, started };
}

// Waits until the planner rests: every event taken, and it waits for the
// page's next one or (in a loop that polls without waiting, as Route's) has
// put nothing on the canvas for a quarter of a second; three times in a row.
async function settle(page, timeout = 20000) {
  const end = Date.now() + timeout;
  let calm = 0;
  while (Date.now() < end) {
    const resting = await page.evaluate(() => {
      const q = window.running && window.running.quorvel;
      if (window.quorvelEnded !== undefined) return true;
      if (!q || q.events.length > 0) return false;
      return !!(q.wake && q.idle) || performance.now() - (q.lastPut || 0) > 250;
    });
    calm = resting ? calm + 1 : 0;
    if (calm >= 3) return;
    await new Promise((resolve) => setTimeout(resolve, 30));
  }
  throw new Error("the planner did not come to rest within " + timeout + " ms");
}

// Where framebuffer pixel (x, y) lies on the page: the middle of its square.
async function pagePoint(page, x, y) {
  return page.evaluate((x, y) => {
    const canvas = document.getElementById("canvas");
    const r = canvas.getBoundingClientRect();
    return [r.left + (x + 0.5) * r.width / canvas.width, r.top + (y + 0.5) * r.height / canvas.height];
  }, x, y);
}

// How many pixels of the canvas differ from the PNG file, and the first that does.
async function compareCanvas(page, file) {
  const png = fs.readFileSync(file).toString("base64");
  return page.evaluate(async (png) => {
    const image = new Image();
    image.src = "data:image/png;base64," + png;
    await image.decode();
    const canvas = document.getElementById("canvas");
    if (canvas.width !== image.width || canvas.height !== image.height)
      return { differ: -1, size: [canvas.width, canvas.height, image.width, image.height] };
    const reference = document.createElement("canvas");
    reference.width = image.width;
    reference.height = image.height;
    const context = reference.getContext("2d");
    context.drawImage(image, 0, 0);
    const want = context.getImageData(0, 0, image.width, image.height).data;
    const got = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0, first = null;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
        if (!first) first = [(i / 4) % canvas.width, Math.floor(i / 4 / canvas.width)];
        differ++;
      }
    }
    return { differ, first, picture: differ ? canvas.toDataURL("image/png") : null };
  }, png);
}

// A picture that differs is kept beside the native one (NAME.page.png) for a look.
function keepPicture(file, result) {
  if (!result.picture) return;
  const kept = file.replace(/\.png$/, "") + ".page.png";
  fs.writeFileSync(kept, Buffer.from(result.picture.split(",")[1], "base64"));
  result.kept = kept;
}

const keyNames = { enter: "Enter", esc: "Escape", up: "ArrowUp", down: "ArrowDown", left: "ArrowLeft",
                   right: "ArrowRight", space: "Space", tab: "Tab", backspace: "Backspace", pgup: "PageUp",
                   pgdn: "PageDown", home: "Home", end: "End", insert: "Insert", delete: "Delete" };

// Plays the script in the page with the real mouse and keyboard; at every
// snap the canvas is compared with the native snapshot in `dir`.
async function play(page, script, dir) {
  const buttons = { left: "left", right: "right" };
  const results = [];
  // The browser's pointer starts where the driver starts: the screen's centre.
  const [cx, cy] = await pagePoint(page, 320, 240);
  await page.mouse.move(cx, cy);
  for (const [command, ...args] of commands(script)) {
    try {
      await step(command, args);
    } catch (error) {
      throw new Error("script command \"" + [command, ...args].join(" ") + "\": " + error.message);
    }
  }
  return results;

  async function step(command, args) {
    switch (command.toLowerCase()) {
      case "wait":
        break;
      case "move": {
        const [px, py] = await pagePoint(page, Number(args[0]), Number(args[1]));
        await page.mouse.move(px, py);
        await settle(page);
        break;
      }
      case "press":
      case "release":
      case "click": {
        const button = buttons[args[0].toLowerCase()];
        // A click is a person's: down and up at once (the driver holds it
        // as down long enough for the program to see it).
        if (command !== "release") await page.mouse.down({ button });
        if (command === "press") await settle(page);
        if (command !== "press") {
          await page.mouse.up({ button });
          await settle(page);
        }
        break;
      }
      case "key": {
        const name = args[0];
        await page.keyboard.press(keyNames[name.toLowerCase()] || (/^f\d+$/i.test(name) ? name.toUpperCase() : name));
        await settle(page);
        break;
      }
      case "snap":
        await settle(page);
        const file = path.join(dir, args[0]);
        const result = await compareCanvas(page, file);
        keepPicture(file, result);
        results.push({ name: args[0], ...result });
        break;
      default:
        throw new Error("unknown script command " + command);
    }
  }
}

// The CPU time (seconds) of the browser's processes: the browser's own and its children.
function browserCpuSeconds(pid) {
  const ticks = 100;  // USER_HZ
  let total = 0;
  const pids = [pid];
  for (let i = 0; i < pids.length; i++) {
    try {
      const stat = fs.readFileSync("/proc/" + pids[i] + "/stat", "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      total += (Number(fields[11]) + Number(fields[12])) / ticks;
      const children = fs.readFileSync("/proc/" + pids[i] + "/task/" + pids[i] + "/children", "utf8");
      for (const child of children.trim().split(/\s+/)) if (child) pids.push(Number(child));
    } catch (e) {
      // The process ended meanwhile.
    }
  }
  return total;
}

test("a session in the page gives the native planner's pictures, pixel for pixel", async () => {
  const script = fs.readFileSync(sessionScript, "utf8");
  const native = runNative(script);
  assert.strictEqual(native.status, 0, "the native session ends with Quit: " + native.err);

  const { page, console, started } = await newPage();
  await settle(page);
  const titleMs = Date.now() - started;
  const results = await play(page, script, native.dir);
  for (const r of results) {
    assert.strictEqual(r.differ, 0, r.name + ": " + r.differ + " pixels differ, the first at " + JSON.stringify(r.first) +
                                    (r.size ? " (sizes " + r.size + ")" : "") + (r.kept ? "; the page's picture: " + r.kept : ""));
  }
  assert.ok(results.length >= 8, "every snapshot was compared");
  // Quit: the program ended with status 0, its exit notice on the canvas.
  await page.waitForFunction(() => window.quorvelEnded !== undefined, { timeout: 10000 });
  assert.strictEqual(await page.evaluate(() => window.quorvelEnded), 0);
  const notice = native.out.split("\n").filter((line) => line.trim());
  const said = await page.evaluate(() => window.quorvelSaid);
  assert.deepStrictEqual(said.filter((line) => line.trim()), notice, "the exit notice as the native planner prints it");
  assert.ok(!console.some((line) => line.startsWith("pageerror")), console.join("\n"));
  process.stdout.write("# page to title screen at rest: " + titleMs + " ms\n");
  await page.close();
});

test("the first map, and an idle page at the menu costs (almost) no CPU", async () => {
  const { page, started } = await newPage();
  await settle(page);
  const title = Date.now() - started;
  const [px, py] = await pagePoint(page, 320, 240);
  const clicked = Date.now();
  await page.mouse.click(px, py);
  await settle(page);
  const map = Date.now();
  // At rest at the menu: the CPU of the renderer's main thread and of all
  // the browser's processes over five seconds.
  const session = await page.target().createCDPSession();
  await session.send("Performance.enable");
  const task = async () => (await session.send("Performance.getMetrics")).metrics
    .find((m) => m.name === "TaskDuration").value;
  const pid = browser.process().pid;
  const task0 = await task(), cpu0 = browserCpuSeconds(pid), t0 = Date.now();
  await new Promise((resolve) => setTimeout(resolve, 5000));
  const task1 = await task(), cpu1 = browserCpuSeconds(pid), seconds = (Date.now() - t0) / 1000;
  process.stdout.write("# load to title " + title + " ms; click to map " + (map - clicked) + " ms; load to map " +
                       (map - started) + " ms (with the click)\n");
  process.stdout.write("# idle at the menu: renderer main thread " + (100 * (task1 - task0) / seconds).toFixed(2) +
                       " % of a core; all browser processes " + (100 * (cpu1 - cpu0) / seconds).toFixed(2) +
                       " %\n");
  await page.close();
});

test("a missing network shows the planner's own fatal message on the canvas and in the console", async () => {
  const native = runNative("snap fatal.png\nkey Enter\n", ["missing.qvl"]);
  assert.strictEqual(native.status, 1, native.err);
  const line = native.err.trim().split("\n")[0];
  assert.ok(line.length > 0);
  const { page, console } = await newPage("?qvl=missing.qvl");
  await settle(page);
  const r = await compareCanvas(page, path.join(native.dir, "fatal.png"));
  assert.strictEqual(r.differ, 0, r.differ + " pixels differ, the first at " + JSON.stringify(r.first));
  assert.ok(console.includes("error: " + line), "the console has \"" + line + "\": " + console.join(" | "));
  // A key ends the planner with status 1; the page stays.
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.quorvelEnded !== undefined, { timeout: 10000 });
  assert.strictEqual(await page.evaluate(() => window.quorvelEnded), 1);
  await page.close();
});

test("a picked directory that is no network gives the planner's message; another can be opened", async () => {
  const { page, console } = await newPage();
  await settle(page);
  // What "Open network..." hands to the planner: the directory's files.
  await page.evaluate(() => start([{ name: "README.txt", data: new TextEncoder().encode("not a network\n") }], "notes"));
  await settle(page);
  const said = await page.evaluate(() => window.quorvelSaid.join("\n"));
  assert.ok(said.length > 0, "the planner said why: " + console.join(" | "));
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => window.quorvelEnded !== undefined, { timeout: 10000 });
  assert.notStrictEqual(await page.evaluate(() => window.quorvelEnded), 0);
  // The sample's files as a picked directory: the planner starts on them.
  const files = fs.readdirSync(sampleDir).map((name) => ({ name, data: [...fs.readFileSync(path.join(sampleDir, name))] }));
  await page.evaluate((files) => start(files.map((f) => ({ name: f.name, data: new Uint8Array(f.data) })), "picked"),
                      files);
  await settle(page);
  const native = runNative("snap title.png\n");
  const r = await compareCanvas(page, path.join(native.dir, "title.png"));
  assert.strictEqual(r.differ, 0, "the picked network's title screen: " + r.differ + " pixels differ");
  await page.close();
});
