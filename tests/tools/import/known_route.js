// The reference for the sample's route test: geojson-path-finder's own
// shortest path over the main roads of its Gothenburg file, lengths measured
// along the source geometry (turf's great-circle distance), one-way roads
// followed one way only. Start and end are the road junctions nearest to the
// points given.
// Usage: node known_route.js NODE_MODULES ROADS.json LON1 LAT1 LON2 LAT2
//        node known_route.js NODE_MODULES ROADS.json pairs < LON,LAT lines
'use strict';
const fs = require('fs');
const path = require('path');
const [modules, roadsFile, ...numbers] = process.argv.slice(2);
const [lon1, lat1, lon2, lat2] = numbers.map(Number);
const PathFinder = require(path.join(modules, 'geojson-path-finder')).default;
const distance = require(path.join(modules, '@turf/distance')).default;
const { point } = require(path.join(modules, '@turf/helpers'));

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
    const dd = distance(point([lon, lat]), point([x, y]));
    if (dd < bestD) bestD = dd, best = [x, y];
  }
  return best;
};

const weight = (a, b, p) => {
  const d = distance(point(a), point(b)) * 1000;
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
if (numbers[0] === 'pairs') {
  const index = new Map(), arcs = [];
  const id = (xy) => {
    const k = xy.join(',');
    if (!index.has(k)) index.set(k, arcs.length), arcs.push([]);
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
  const points = fs.readFileSync(0, 'utf8').trim().split('\n').map((l) => l.split(',').map(Number));
  const junctions = points.map(([lon, lat]) => nearest(lon, lat));
  const metres = junctions.map((from) => {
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
    dist[id(from)] = 0;
    push([0, id(from)]);
    while (heap.length) {
      const [d, u] = pop();
      if (d > dist[u]) continue;
      for (const [v, w] of arcs[u]) if (d + w < dist[v]) dist[v] = d + w, push([d + w, v]);
    }
    return junctions.map((to) => (Number.isFinite(dist[id(to)]) ? dist[id(to)] : null));
  });
  console.log(JSON.stringify({ junctions, metres }));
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
  if (i > 0) along += distance(point(found.path[i - 1]), point(c)) * 1000;
  return [c[0], c[1], along];
});
console.log(JSON.stringify({ from, to, metres: found.weight, path: pathMetres }));
