// The reference for the sample's route test: geojson-path-finder's own
// shortest path over the main roads of its Gothenburg file, lengths measured
// along the source geometry on the WGS 84 ellipsoid (as the importer
// measures them; a sphere's great circle is 0.26 % shorter here), one-way
// roads followed one way only. Start and end are the road junctions nearest
// to the points given.
// Usage: node known_route.js NODE_MODULES ROADS.json LON1 LAT1 LON2 LAT2
//        node known_route.js NODE_MODULES ROADS.json pairs < LON,LAT lines
//        node known_route.js NODE_MODULES ROADS.json groups < lines of LON,LAT ...
'use strict';
const fs = require('fs');
const path = require('path');
const [modules, roadsFile, ...numbers] = process.argv.slice(2);
const [lon1, lat1, lon2, lat2] = numbers.map(Number);
const PathFinder = require(path.join(modules, 'geojson-path-finder')).default;
const { point } = require(path.join(modules, '@turf/helpers'));

// Metres between two [lon, lat] points on the WGS 84 ellipsoid, with its
// radii of curvature at their mean latitude: the points of a road lie a few
// metres to a few hundred apart, where this is within a millionth.
const metres = (a, b) => {
  const f = 1 / 298.257223563, e2 = f * (2 - f), rad = Math.PI / 180;
  const lat = ((a[1] + b[1]) / 2) * rad, w = 1 - e2 * Math.sin(lat) ** 2;
  const n = 6378137 / Math.sqrt(w), m = (6378137 * (1 - e2)) / w ** 1.5;
  return Math.hypot((b[0] - a[0]) * rad * n * Math.cos(lat), (b[1] - a[1]) * rad * m);
};

const main = new Set(['motorway', 'motorway_link', 'trunk', 'trunk_link', 'primary', 'primary_link',
  'secondary', 'secondary_link', 'tertiary', 'tertiary_link']);
const closed = (v) => v === 'no' || v === 'private';
const roads = JSON.parse(fs.readFileSync(roadsFile, 'utf8'));
const features = roads.features.filter((f) => {
  const p = f.properties;
  if (f.geometry.type !== 'LineString' || !main.has(p.highway) || p.area === 'yes') return false;
  const car = p.motorcar || p.motor_vehicle;
  return car ? !closed(car) : !closed(p.access);
});

// Junctions: vertices where three or more road ends meet.
const degree = new Map();
for (const f of features) {
  const c = f.geometry.coordinates;
  c.forEach((xy, i) => {
    const k = xy.join(',');
    degree.set(k, (degree.get(k) || 0) + (i === 0 || i === c.length - 1 ? 1 : 2));
  });
}
const nearest = (lon, lat) => {
  let best = null, bestD = Infinity;
  for (const [k, d] of degree) {
    if (d < 3) continue;
    const [x, y] = k.split(',').map(Number);
    const dd = metres([lon, lat], [x, y]);
    if (dd < bestD) bestD = dd, best = [x, y];
  }
  return best;
};

const weight = (a, b, p) => {
  const d = metres(a, b);
  const o = p.oneway;
  let forward = d, backward = d;
  if (o === 'yes' || o === 'true' || o === '1') backward = undefined;
  else if (o === '-1' || o === 'reverse') forward = undefined;
  else if (o === undefined && (p.junction === 'roundabout' || p.junction === 'circular' || p.highway === 'motorway'))
    backward = undefined;
  return { forward, backward };
};
// With "pairs" instead of four numbers: the junctions nearest the points
// given as LON,LAT lines on standard input, and the shortest distance from
// every one to every other over the same roads (a search of the vertices'
// own graph from each), as { junctions, metres } with null where none.
// The vertices' own graph, and the shortest distance from one vertex to
// every other over it.
const index = new Map(), arcs = [], places = [];
const id = (xy) => {
  const k = xy.join(',');
  if (!index.has(k)) index.set(k, arcs.length), arcs.push([]), places.push(xy);
  return index.get(k);
};
for (const f of features) {
  const c = f.geometry.coordinates;
  for (let i = 1; i < c.length; ++i) {
    const { forward, backward } = weight(c[i - 1], c[i], f.properties);
    const a = id(c[i - 1]), b = id(c[i]);
    if (forward !== undefined) arcs[a].push([b, forward]);
    if (backward !== undefined) arcs[b].push([a, backward]);
  }
}
const search = (from) => {
  const dist = new Float64Array(arcs.length).fill(Infinity);
  // A binary heap of [distance, vertex]; entries made stale by a shorter
  // way are skipped when they come up.
  const heap = [];
  const push = (e) => {
    let i = heap.push(e) - 1;
    while (i > 0 && heap[(i - 1) >> 1][0] > e[0]) heap[i] = heap[(i - 1) >> 1], i = (i - 1) >> 1;
    heap[i] = e;
  };
  const pop = () => {
    const top = heap[0], last = heap.pop();
    if (heap.length) {
      let i = 0;
      for (;;) {
        let c = 2 * i + 1;
        if (c >= heap.length) break;
        if (c + 1 < heap.length && heap[c + 1][0] < heap[c][0]) ++c;
        if (heap[c][0] >= last[0]) break;
        heap[i] = heap[c], i = c;
      }
      heap[i] = last;
    }
    return top;
  };
  dist[from] = 0;
  push([0, from]);
  while (heap.length) {
    const [d, u] = pop();
    if (d > dist[u]) continue;
    for (const [v, w] of arcs[u]) if (d + w < dist[v]) dist[v] = d + w, push([d + w, v]);
  }
  return dist;
};
const input = () =>
  fs.readFileSync(0, 'utf8').trim().split('\n').map((l) => l.trim().split(/\s+/).map((p) => p.split(',').map(Number)));

// With "pairs" instead of four numbers: the junctions nearest the points
// given as LON,LAT lines on standard input, and the shortest distance from
// every one to every other, as { junctions, metres } with null where none;
// `all` lists every vertex that can be a node: the junctions and the ends
// of the roads.
if (numbers[0] === 'pairs') {
  const junctions = input().map(([[lon, lat]]) => nearest(lon, lat));
  const lengths = junctions.map((from) => {
    const dist = search(id(from));
    return junctions.map((to) => (Number.isFinite(dist[id(to)]) ? dist[id(to)] : null));
  });
  const ends = new Set();
  for (const f of features) {
    const c = f.geometry.coordinates;
    ends.add(c[0].join(',')), ends.add(c[c.length - 1].join(','));
  }
  const all = [];
  for (const [k, d] of degree) if (d >= 3 || ends.has(k)) all.push(k.split(',').map(Number));
  console.log(JSON.stringify({ junctions, metres: lengths, all }));
  process.exit(0);
}

// With "groups": a line of LON,LAT points separated by blanks for every
// group of vertices (the places of a network node: one, or the nodes merged
// into one junction), each point within a metre of a vertex. From every
// group to every other the shortest and the longest of the distances
// between their vertices, as { metres: [[[least, most] or null]] }.
if (numbers[0] === 'groups') {
  const groups = input().map((points) =>
    points.map(([lon, lat]) => {
      let best = -1, bestD = 1;
      places.forEach((xy, v) => {
        const d = Math.abs(xy[0] - lon) < 1e-4 && Math.abs(xy[1] - lat) < 1e-4 ? metres(xy, [lon, lat]) : 1;
        if (d < bestD) bestD = d, best = v;
      });
      if (best < 0) {
        console.error(`no vertex within a metre of ${lon},${lat}`);
        process.exit(1);
      }
      return best;
    }));
  const from = groups.map((g) => g.map(search));
  const out = from.map((dists) =>
    groups.map((to) => {
      let least = Infinity, most = -Infinity;
      for (const dist of dists)
        for (const v of to)
          if (Number.isFinite(dist[v])) least = Math.min(least, dist[v]), most = Math.max(most, dist[v]);
      return Number.isFinite(least) ? [least, most] : null;
    }));
  console.log(JSON.stringify({ metres: out }));
  process.exit(0);
}
const finder = new PathFinder({ type: 'FeatureCollection', features }, { weight, tolerance: 1e-9 });
const from = nearest(lon1, lat1), to = nearest(lon2, lat2);
const found = finder.findPath(point(from), point(to));
if (!found) {
  console.error('no path');
  process.exit(1);
}
// The path's points with the metres to each from the start.
let along = 0;
const pathMetres = found.path.map((c, i) => {
  if (i > 0) along += metres(found.path[i - 1], c);
  return [c[0], c[1], along];
});
console.log(JSON.stringify({ from, to, metres: found.weight, path: pathMetres }));
