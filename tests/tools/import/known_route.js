// The reference for the sample's route test: geojson-path-finder's own
// shortest path over the main roads of its Gothenburg file, lengths measured
// along the source geometry (turf's great-circle distance), one-way roads
// followed one way only. Start and end are the road junctions nearest to the
// points given.
// Usage: node known_route.js NODE_MODULES ROADS.json LON1 LAT1 LON2 LAT2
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
const finder = new PathFinder({ type: 'FeatureCollection', features }, { weight, tolerance: 1e-9 });
const from = nearest(lon1, lat1), to = nearest(lon2, lat2);
const found = finder.findPath(point(from), point(to));
if (!found) {
  console.error('no path');
  process.exit(1);
}
console.log(JSON.stringify({ from, to, metres: found.weight }));
