#!/usr/bin/env node
// Measures the ActionScript 3 library against the bridge movie in the same run, in Ruffle inside
// headless Chromium, the page answering every call itself (tests/movie/page/host.js) so that only
// the movie side is measured:
//   handshake  the library's Vyn.start (vyn.hasEI to vyn.flash9ready, the namespace built), against
//              the bridge's own script from its first frame to its last handshake call
//   loop       1,000 synchronous calls of vyn.Application.echo from the movie, in each
// Loads alternate between the two; prints the medians and the ratio AS3 / bridge (below 1: the
// library is faster). A measurement, not a test.
//
//   node bench/movie/as3_vs_bridge.mjs --build BUILD [--loads N]

import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, "..", "..");
const TESTS = path.join(REPO, "tests", "movie");
const { Session } = await import(path.join(TESTS, "lib", "browser.mjs"));
const { compileMovie, withFrontScripts, writeFormFiles } = await import(path.join(TESTS, "lib", "movies.mjs"));

function usage(message) {
  if (message) console.error(`as3_vs_bridge.mjs: ${message}`);
  console.error("usage: node bench/movie/as3_vs_bridge.mjs --build BUILD_DIR [--loads N]");
  console.error("  --build  a tree with the bridge movie, vyndescriptor and vyn.swc built (build/native)");
  console.error("  --loads  loads of each movie (default 15)");
  process.exit(2);
}

const args = { build: null, loads: 15 };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i++) {
  if (argv[i] === "--build") args.build = argv[++i];
  else if (argv[i] === "--loads") args.loads = Number(argv[++i]);
  else if (argv[i] === "-h" || argv[i] === "--help") usage();
  else usage(`unknown argument ${argv[i]}`);
}
if (!args.build) usage("--build is required");
if (!Number.isInteger(args.loads) || args.loads < 1) usage("--loads takes a positive count");
const bridgePath = path.join(args.build, "src", "bridge-movie", "bridge.swf");
const descriptorTool = path.join(args.build, "tools", "vyndescriptor", "vyndescriptor");
const swc = path.join(args.build, "src", "as3", "vyn.swc");
for (const f of [bridgePath, descriptorTool, swc]) if (!fs.existsSync(f)) usage(`missing ${f}: build the native tree first`);

const session = new Session();
const work = path.join(session.tmp, "work");
const caseDir = path.join(work, "case");
const fixtures = path.join(work, "fixtures");
fs.mkdirSync(caseDir, { recursive: true });
fs.mkdirSync(fixtures);

// The movies: the bridge with the tests' hooks in front and the AS2 loop as its user movie; the
// library's loop built by Haxe against vyn.swc.
const hooks = compileMovie([path.join(TESTS, "movies", "hooks.as")], path.join(work, "hooks.swf"));
const loop = compileMovie([path.join(HERE, "bridge_loop.as")], path.join(work, "loop.swf"));
const bridge = writeFormFiles(caseDir, 10, withFrontScripts(fs.readFileSync(bridgePath), hooks), loop).bridge;
const haxe = spawnSync("haxe", ["-cp", HERE, "--swf-lib", swc, "-main", "As3Loop", "-swf", path.join(caseDir, "as3.swf"),
  "-swf-version", "10", "-D", "no-traces"], { encoding: "utf8", timeout: 120000 });
if (haxe.status !== 0) {
  console.error(`as3_vs_bridge.mjs: haxe failed: ${haxe.stderr || haxe.error}`);
  process.exit(1);
}
const toolArgs = fs.readFileSync(path.join(TESTS, "fixtures", "descriptor-args.txt"), "utf8").split("\n").filter((l) => l);
fs.writeFileSync(path.join(fixtures, "descriptor.txt"), execFileSync(descriptorTool, toolArgs));

async function play(url, done) {
  const page = await session.newPage();
  await page.goto(`${session.baseUrl}/page/index.html`);
  await page.evaluate((u) => window.vynHost.start(u, "runtime"), url);
  await page.waitForFunction((n) => window.vynHost.marks[n] !== undefined, done, { timeout: 60000 });
  const host = await page.evaluate(() => ({ marks: window.vynHost.marks, calls: window.vynHost.calls.map((c) => ({ command: c.command, time: c.time })) }));
  await page.close();
  return host;
}

function median(list) {
  const sorted = [...list].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

const times = { as3: { handshake: [], loop: [] }, bridge: { handshake: [], loop: [] } };
try {
  await session.start({
    "/ruffle/": path.join(TESTS, "node_modules", "@ruffle-rs", "ruffle"),
    "/page/": path.join(TESTS, "page"),
    "/fixtures/": fixtures,
    "/case/": caseDir,
  });
  for (let i = 0; i <= args.loads; i++) {
    const a = await play("/case/as3.swf", "loopDone");
    const b = await play(`/case/${bridge}`, "loopDone");
    if (i === 0) continue; // the first load of each warms the player and the page up
    times.as3.handshake.push(a.marks.ready - a.marks.start);
    times.as3.loop.push(a.marks.loopDone - a.marks.loopStart);
    const ppsv = b.calls.find((c) => c.command === "vyn.initppsv");
    times.bridge.handshake.push(ppsv.time - b.marks.bridge);
    times.bridge.loop.push(b.marks.loopDone - b.marks.loopStart);
  }
} finally {
  await session.close();
}

for (const what of ["handshake", "loop"]) {
  const as3 = median(times.as3[what]);
  const old = median(times.bridge[what]);
  console.log(`${what.padEnd(9)} AS3 library ${as3.toFixed(1)} ms, bridge movie ${old.toFixed(1)} ms ` +
    `(medians of ${args.loads} loads): ratio ${(as3 / old).toFixed(2)}`);
}
