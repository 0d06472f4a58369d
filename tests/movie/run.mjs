#!/usr/bin/env node
// The movie tier: plays the built bridge movie, with a test user movie, in an independent Flash
// player (Ruffle) in headless Chromium, the page playing the runtime's side, and checks from
// both sides what happened. Prints one line per check group and fails on any failed check.
//
//   node tests/movie/run.mjs --bridge BUILD/src/bridge-movie/bridge.swf [--repeat N] [--keep]

import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { Session } from "./lib/browser.mjs";
import { equal, record, report } from "./lib/checks.mjs";
import { HERE, compileMovie, countPlaceholders, readTags, withFrontScripts, writeFormFiles } from "./lib/movies.mjs";

const FORM_ID = 10; // two digits on purpose: a leading zero must not turn "000010" into octal
const WATCHDOG_MS = Number(process.env.VYN_MOVIE_WATCHDOG_MS || 240000);
const WAIT_MS = 30000;

// A descriptor entry that the runtime's fixed table lacks: constants of every converted kind.
const TEST_ONLY_ENTRY =
  "TestOnly<{!!z!!}>count<{z}>integer<{z}>ppsv<{z}>010<{!z!}>flag<{z}>boolean<{z}>ppsv<{z}>false<{!z!}>" +
  "on<{z}>boolean<{z}>ppsv<{z}>true<{!z!}>ratio<{z}>number<{z}>ppsv<{z}>2.5<{!z!}>" +
  "share<{z}>string<{z}>ppsv<{z}>\\\\server\\share\\<{!z!}><{!z!!}>";

function usage(message) {
  if (message) console.error(`run.mjs: ${message}`);
  console.error("usage: node tests/movie/run.mjs --bridge PATH/bridge.swf --descriptor-tool PATH/vyndescriptor [--repeat N] [--keep]");
  console.error("  --bridge   the built bridge movie (the build writes BUILD/src/bridge-movie/bridge.swf)");
  console.error("  --descriptor-tool  the runtime's descriptor printer (BUILD/tools/vyndescriptor/vyndescriptor);");
  console.error("             the page answers vyn.initialise with its output for fixtures/descriptor-args.txt");
  console.error("  --repeat   play the start-up N more times and print its timing (a measurement)");
  process.exit(2);
}

function parseArgs(argv) {
  const args = { bridge: null, descriptorTool: null, repeat: 0 };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--bridge") args.bridge = argv[++i];
    else if (a === "--descriptor-tool") args.descriptorTool = argv[++i];
    else if (a === "--repeat") args.repeat = Number(argv[++i]);
    else if (a === "--help" || a === "-h") usage();
    else usage(`unknown argument ${a}`);
  }
  if (!args.bridge) usage("--bridge is required");
  if (!args.descriptorTool) usage("--descriptor-tool is required");
  if (!Number.isInteger(args.repeat) || args.repeat < 0) usage("--repeat takes a count");
  return args;
}

// --- the movies ----------------------------------------------------------------------------
function prepareMovies(bridgePath, work) {
  const bridge = fs.readFileSync(bridgePath);
  const hooks = compileMovie([path.join(HERE, "movies", "hooks.as")], path.join(work, "hooks.swf"));
  const checks = compileMovie([path.join(HERE, "movies", "checks.as")], path.join(work, "checks.swf"));
  const tags = readTags(bridge);
  equal("file", "uncompressed SWF version 8", [bridge.toString("latin1", 0, 3), bridge[3]], ["FWS", 8]);
  equal("file", "one frame", bridge.readUInt16LE(8 + Math.ceil((5 + 4 * (bridge[8] >> 3)) / 8) + 2), 1);
  equal("file", "one form id placeholder", countPlaceholders(bridge), 1);
  equal("file", "one frame script", tags.filter((t) => t.code === 12).length, 1);
  const caseDir = path.join(work, "case");
  fs.mkdirSync(caseDir);
  const names = writeFormFiles(caseDir, FORM_ID, withFrontScripts(bridge, hooks), checks);
  return { bridgeSize: bridge.length, caseDir, names };
}

async function waitForMark(page, name) {
  await page.waitForFunction((n) => window.vynHost && window.vynHost.marks[n] !== undefined, name, { timeout: WAIT_MS });
}

async function playRuntimeGroup(session, names) {
  const page = await session.newPage();
  const consoleErrors = [];
  page.on("console", (m) => {
    if (m.type() === "error" && !m.text().includes("favicon")) consoleErrors.push(m.text());
  });
  const requestsBefore = session.server.requests.length;
  await page.goto(`${session.baseUrl}/page/index.html`);
  await page.evaluate(
    ([url, extra]) => {
      window.vynHost.extraDescriptor = extra;
      return window.vynHost.start(url, "runtime");
    },
    [`/case/${names.bridge}`, TEST_ONLY_ENTRY],
  );
  try {
    await waitForMark(page, "checksDone");
  } catch (e) {
    const state = await page.evaluate(() => ({
      marks: window.vynHost.marks,
      calls: window.vynHost.calls.map((c) => c.command),
    }));
    const requested = session.server.requests.slice(requestsBefore).filter((r) => r.startsWith("/case/"));
    throw new Error(`the test movie did not finish its checks: ${JSON.stringify(state)}; ` +
      `movie files requested: ${requested.join(", ")}; console: ${consoleErrors.join(" | ")}`);
  }

  // The runtime's calls into the movie, as its variable transport writes them.
  const sent = [
    "onFormResize!}}v{}!main!}}v{}!800!}}v{}!600",
    "globalOnly!}}v{}!g1",
    "both!}}v{}!b1",
    "helpers.greet!}}v{}!a1!}}v{}!",
    "vyn.__dispatchEvent!}}v{}!FormResize!}}v{}!Application!}}v{}!!}}v{}!formname<{z}>main<{!z!}>width<{z}>800",
    'vyn.__dispatchEvent!}}v{}!FilesDropped!}}v{}!Application!}}v{}!!}}v{}!files<{z}>["a.txt","b c.txt"]',
    "vyn.__dispatchEvent!}}v{}!appTimer!}}v{}!Application.Timer!}}v{}!!}}v{}!id<{z}>3",
    "vyn.__dispatchEvent!}}v{}!Moved!}}v{}!Forms!}}v{}!palette!}}v{}!x<{z}>5",
    "noSuchFunction!}}v{}!x",
    "finish",
  ];
  const eventsBefore = await page.evaluate(() => window.vynHost.events.length);
  for (const text of sent) {
    const ok = await page.evaluate((t) => window.vynHost.setCallFunction(t), text);
    record("callFunction", `setter accepted ${text.split("!}}v{}!")[0]}`, ok === true, String(ok));
  }
  const host = await page.evaluate(() => ({
    calls: window.vynHost.calls.map((c) => ({ command: c.command, args: c.args, time: c.time })),
    fscommands: window.vynHost.fscommands,
    checks: window.vynHost.checks,
    events: window.vynHost.events,
    marks: window.vynHost.marks,
  }));
  await page.close();

  // Checks made by the movie itself.
  for (const c of host.checks) record(c.group, c.name, c.ok, c.detail);

  const userMark = host.marks.user;
  const beforeUser = host.calls.filter((c) => c.time < userMark);
  const commands = (name) => host.calls.filter((c) => c.command === name);
  const args = (name) => commands(name).map((c) => c.args);

  // Handshake: order and texts, then the user's movie from the bridge's own folder.
  equal("handshake", "calls before the user movie starts", beforeUser.map((c) => [c.command, ...c.args]), [
    ["vyn.hasEI", null],
    ["vyn.initialise", "000010", ""],
    ["vyn.initforms", "000010", ""],
    ["vyn.initppsv", "000010", ""],
  ]);
  const requested = session.server.requests.slice(requestsBefore);
  equal("handshake", "user movie loaded from the bridge's folder", requested.filter((r) => r.startsWith("/case/")),
    [`/case/${names.bridge}`, `/case/${names.movie}`]);

  // Properties and instances.
  equal("classes", "get calls gettitle without arguments", args("vyn.Application.gettitle"), [["000010", ""]]);
  equal("classes", "set calls settitle with the escaped value", args("vyn.Application.settitle"),
    [["000010", '<{tarn}>"New@co@ @dq@t@dq@ @amp@ co"']]);
  equal("classes", "set-only property calls its setter", args("vyn.Menu.Tray.seticonHint"), [["000010", '<{tarn}>"tip"']]);
  equal("classes", "read-only property is not written", commands("vyn.Application.setisMinimized").length, 0);
  equal("classes", "nested class command", args("vyn.Application.Timer.start"), [["000010", '<{tarn}>"250"']]);
  equal("classes", "instance creation calls create with -1", args("vyn.Browser.create"),
    [["000010", '<{tarn}>"-1"'], ["000010", '<{tarn}>"-1"']]);
  equal("classes", "instance property carries the instance id", args("vyn.Browser.getwidth"), [["000010", '<{tarn}>"8"']]);
  equal("classes", "instance method carries the instance id first", args("vyn.Browser.navigate"),
    [["000010", '<{tarn}>"7","http://x/?a=1@amp@b=2"']]);

  // Synchronous calls.
  equal("call", "arguments with commas, quotes and ampersands", args("vyn.Application.doThing"),
    [["000010", '<{tarn}>"a@co@b","say @dq@hi@dq@","x@amp@y","5","true"']]);
  equal("call", "no arguments give an empty argument text; SYNC is removed", args("vyn.Application.exit"),
    [["000010", ""], ["000010", ""]]);
  equal("call", "special command with SYNC is called", args("vyn.initppsv").length, 2);
  equal("call", "special command without SYNC is not called", commands("vyn.someSpecial").length, 0);

  // Asynchronous calls: FSCommand, no call.
  equal("async", "FSCommands sent", host.fscommands, [
    { command: "vyn.someSpecial", args: '<{tarn}>"s"' },
    { command: "vyn.Application.exit", args: "" },
    { command: "vyn.Application.settitle", args: '<{tarn}>"later"' },
  ]);
  equal("async", "ASYNC settitle made no call", args("vyn.Application.settitle").length, 1);

  // Forms.
  record("forms", "form list asked again for an unknown form and after createForm",
    commands("vyn.initforms").length >= 3, `${commands("vyn.initforms").length} initforms calls`);
  equal("forms", "createForm arguments", args("vyn.Application.createForm"),
    [["000010", '<{tarn}>"child","child.swf","0","0","100","100","standard"']]);
  equal("forms", "form property with the form's name as instance id", args("vyn.Forms.gettitle"), [["000010", '<{tarn}>"child"']]);
  equal("forms", "form property write", args("vyn.Forms.settitle"), [["000010", '<{tarn}>"main","T"']]);
  equal("forms", "form method", args("vyn.Forms.close"), [["000010", '<{tarn}>"main"']]);

  // What the movie's functions received, in order.
  equal("callFunction", "movie dispatches to its own class object", host.events.slice(0, eventsBefore),
    [["onCustom", "Custom", "from the movie"]]);
  equal("callFunction", "root function, global fallback, root first, dotted owner", host.events.slice(eventsBefore, eventsBefore + 4), [
    ["root onFormResize", "main", "800", "600", "3"],
    ["global globalOnly", "g1", "1"],
    ["root both", "b1"],
    ["helpers.greet", "a1", "[]", "true", "2"],
  ]);
  equal("events", "Handler, on + Type, then listeners; removed listener not called; parameters",
    host.events.slice(eventsBefore + 4, eventsBefore + 8), [
      ["FormResizeHandler", "FormResize", "main", "800", "true"],
      ["onFormResize", "FormResize"],
      ["listener object", "FormResize", "true"],
      ["listener function", "FormResize"],
    ]);
  equal("events", "list parameter, lower-case type, instance target", host.events.slice(eventsBefore + 8), [
    ["onFilesDropped", "true", "2", "b c.txt"],
    ["Timer onAppTimer", "appTimer", "3"],
    ["palette onMoved", "5", "true"],
    ["finish", "false"],
  ]);
  equal("events", "no runtime call from a call into the movie", host.calls.filter((c) => c.time > host.marks.checksDone).map((c) => c.command), []);
  record("page", "no player errors", consoleErrors.length === 0, consoleErrors.join(" | "));

  return startupTimes(host);
}

// From the bridge's first frame: to its last handshake call (its own script: namespace,
// classes, forms), and to the user movie's first frame (the load into level 0 included).
function startupTimes(host) {
  const ppsv = host.calls.find((c) => c.command === "vyn.initppsv");
  return { scriptMs: ppsv ? ppsv.time - host.marks.bridge : NaN, startupMs: host.marks.user - host.marks.bridge };
}

function formatTimes(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `min ${sorted[0].toFixed(1)} ms, median ${median.toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms`;
}

async function playWithoutRuntime(session, names) {
  const page = await session.newPage();
  await page.goto(`${session.baseUrl}/page/index.html`);
  await page.evaluate((url) => window.vynHost.start(url, "none"), `/case/${names.bridge}`);
  await waitForMark(page, "checksDone");
  const checks = await page.evaluate(() => window.vynHost.checks);
  await page.close();
  for (const c of checks) record(c.group === "none" ? "no runtime" : c.group, c.name, c.ok, c.detail);
}

async function timeStartup(session, names) {
  const page = await session.newPage();
  await page.goto(`${session.baseUrl}/page/index.html`);
  await page.evaluate(([url, extra]) => {
    window.vynHost.extraDescriptor = extra;
    return window.vynHost.start(url, "runtime");
  }, [`/case/${names.bridge}`, TEST_ONLY_ENTRY]);
  await waitForMark(page, "user");
  const host = await page.evaluate(() => ({ marks: window.vynHost.marks, calls: window.vynHost.calls }));
  await page.close();
  return startupTimes(host);
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(path.join(HERE, "node_modules", "@ruffle-rs", "ruffle", "ruffle.js"))) {
    console.error("run.mjs: the player is not installed: run tests/movie/setup.sh");
    return 1;
  }
  if (!fs.existsSync(args.bridge)) {
    console.error(`run.mjs: no bridge movie at ${args.bridge}: build the target vyn_bridge_movie`);
    return 1;
  }
  // Everything of the run, Chromium's profile and the movies included, lives in the session's
  // temporary folder; the session (or its guardian, if this process is killed) removes it.
  const session = new Session();
  const work = path.join(session.tmp, "work");
  fs.mkdirSync(work);
  const abandon = (why) => {
    console.error(`run.mjs: ${why}`);
    session.killChrome();
    fs.rmSync(session.tmp, { recursive: true, force: true });
    process.exit(1);
  };
  const watchdog = setTimeout(() => abandon(`gave up after ${WATCHDOG_MS} ms`), WATCHDOG_MS);
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) {
    process.on(signal, () => abandon(`stopped by ${signal}`));
  }
  try {
    const movies = prepareMovies(args.bridge, work);
    // The descriptor comes from the runtime's own code, with the computed values (paths, screen
    // size, folders) fixed by the argument file so that the checks know them.
    const fixtures = path.join(work, "fixtures");
    fs.mkdirSync(fixtures);
    const toolArgs = fs.readFileSync(path.join(HERE, "fixtures", "descriptor-args.txt"), "utf8")
      .split("\n").filter((line) => line.length > 0);
    const descriptor = execFileSync(args.descriptorTool, toolArgs);
    fs.writeFileSync(path.join(fixtures, "descriptor.txt"), descriptor);
    await session.start({
      "/ruffle/": path.join(HERE, "node_modules", "@ruffle-rs", "ruffle"),
      "/page/": path.join(HERE, "page"),
      "/fixtures/": fixtures,
      "/case/": movies.caseDir,
    });
    const first = await playRuntimeGroup(session, movies.names);
    await playWithoutRuntime(session, movies.names);
    console.log(`bridge.swf: ${movies.bridgeSize} bytes`);
    console.log(`bridge first frame to user movie first frame: ${first.startupMs.toFixed(1)} ms ` +
      `(first load; the bridge's own script up to its last handshake call: ${first.scriptMs.toFixed(1)} ms)`);
    if (args.repeat > 0) {
      const times = [];
      for (let i = 0; i < args.repeat; i++) times.push(await timeStartup(session, movies.names));
      console.log(`bridge first frame to user movie first frame over ${times.length} loads: ` +
        formatTimes(times.map((t) => t.startupMs)));
      console.log(`bridge's own script up to its last handshake call over ${times.length} loads: ` +
        formatTimes(times.map((t) => t.scriptMs)));
    }
  } catch (e) {
    record("run", "the tier ran to the end", false, e.stack || String(e));
  } finally {
    await session.close();
    clearTimeout(watchdog);
  }
  return report() ? 1 : 0;
}

process.exitCode = await main();
