#!/usr/bin/env node
// The movie tier for the ActionScript 3 library: plays the library's test movie (built by Haxe
// against vyn.swc) in an independent Flash player (Ruffle) in headless Chromium. The page answers
// nothing itself: each ExternalInterface call goes to vyn_movie_host, the runtime's own command
// execution, descriptor and module registry, and what the runtime sends into the movie (handler
// calls, event records, function calls) is handed to the movie's callback. Checks come from the
// movie itself and from both sides of the exchange.
//
//   node tests/movie/as3.mjs --host BUILD/tests/movie/vyn_movie_host --movie BUILD/tests/movie/LibraryTest.swf
//        [--sample BUILD/examples/as3/sample.swf] [--plain BUILD/tests/movie/PlainFlash9.swf]

import fs from "node:fs";
import path from "node:path";
import { Session } from "./lib/browser.mjs";
import { equal, record, report } from "./lib/checks.mjs";
import { HERE } from "./lib/movies.mjs";
import { RuntimeHost, hostRoute } from "./lib/runtime_host.mjs";

const WATCHDOG_MS = Number(process.env.VYN_MOVIE_WATCHDOG_MS || 240000);
const WAIT_MS = 30000;
let currentHost = null; // the runtime that answers the page's calls now
const FORMS = ["main", "palette:transparent"];
// What the test movie sets as title (LibraryTest.TITLE).
const TITLE = 'New, "t" & co <b> 1 > 0 \\ end \u00e9\u{1F600}';

function usage(message) {
  if (message) console.error(`as3.mjs: ${message}`);
  console.error("usage: node tests/movie/as3.mjs --host PATH/vyn_movie_host --movie PATH/LibraryTest.swf [--sample PATH/sample.swf]");
  console.error("                            [--plain PATH/PlainFlash9.swf]");
  console.error("  --host    the runtime's side (BUILD/tests/movie/vyn_movie_host)");
  console.error("  --movie   the library's test movie (BUILD/tests/movie/LibraryTest.swf)");
  console.error("  --sample  also play the ActionScript 3 sample application's movie");
  console.error("  --plain   also play a Flash 9 movie made without the library (BUILD/tests/movie/PlainFlash9.swf)");
  process.exit(2);
}

function parseArgs(argv) {
  const args = { host: null, movie: null, sample: null, plain: null };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === "--host") args.host = argv[++i];
    else if (a === "--movie") args.movie = argv[++i];
    else if (a === "--sample") args.sample = argv[++i];
    else if (a === "--plain") args.plain = argv[++i];
    else if (a === "--help" || a === "-h") usage();
    else usage(`unknown argument ${a}`);
  }
  if (!args.host || !args.movie) usage("--host and --movie are required");
  for (const f of [args.host, args.movie, args.sample, args.plain]) {
    if (f && !fs.existsSync(f)) usage(`no such file: ${f}`);
  }
  return args;
}

async function waitForMark(page, name) {
  await page.waitForFunction((n) => window.vynHost && window.vynHost.marks[n] !== undefined, name, { timeout: WAIT_MS });
}

async function pageState(page) {
  return page.evaluate(() => ({
    calls: window.vynHost.calls.map((c) => ({ command: c.command, args: c.args, time: c.time })),
    checks: window.vynHost.checks,
    events: window.vynHost.events,
    marks: window.vynHost.marks,
  }));
}

// Hands every call the runtime sent into the movie to the movie, in order; records the ones a
// page could not deliver.
async function deliverOutbox(page, host) {
  for (const call of host.takeOutbox()) {
    const how = await page.evaluate(([n, a]) => window.vynHost.deliver(n, a), [call.name, call.args]);
    if (how !== "delivered") record("delivery", `call ${call.name} delivered`, false, how);
  }
}

async function openPageWith(session, moviePath, host) {
  return openPage(session, moviePath, "runtime", host);
}

async function openPage(session, moviePath, mode, host) {
  const page = await session.newPage();
  const consoleErrors = [];
  page.on("console", (m) => {
    if (process.env.VYN_MOVIE_LOG) console.error(`console ${m.type()}: ${m.text()}`);
    // The player reports a script error through the console's log, marked ERROR.
    if ((m.type() === "error" || m.text().includes("ERROR")) && !m.text().includes("favicon")) consoleErrors.push(m.text());
  });
  page.on("pageerror", (e) => consoleErrors.push(e.message));
  await page.goto(`${session.baseUrl}/page/as3.html`);
  if (process.env.VYN_MOVIE_LOG) await page.evaluate((l) => { window.VYN_LOG_LEVEL = l; }, process.env.VYN_MOVIE_LOG);
  await page.evaluate(([url, m]) => window.vynHost.start(url, m), [`/case/${path.basename(moviePath)}`, mode]);
  return { page, consoleErrors };
}

async function failWithState(page, what, consoleErrors, host) {
  const state = await pageState(page).catch(() => ({}));
  throw new Error(`${what}: marks ${JSON.stringify(state.marks)}, calls ${JSON.stringify((state.calls || []).map((c) => c.command))}, ` +
    `checks failed ${JSON.stringify((state.checks || []).filter((c) => !c.ok))}, console: ${consoleErrors.join(" | ")}, ` +
    `host: ${host ? host.errors.join(" | ") + host.stderr : ""}`);
}

async function playLibraryTest(session, args, host) {
  const { page, consoleErrors } = await openPage(session, args.movie, "runtime", host);
  try {
    await waitForMark(page, "eventsReady");
    await waitForMark(page, "asyncDone");
  } catch {
    await failWithState(page, "the test movie did not finish its checks", consoleErrors, host);
  }
  const callsBeforeEvents = (await pageState(page)).calls.length;
  await deliverOutbox(page, host); // nothing yet: the movie has raised nothing

  // The runtime's calls into the movie, each made by the runtime's own code.
  const controls = [
    { control: "event", name: "resize", form: 0 },
    { control: "tick" },
    { control: "event", name: "dragdrop", form: 0 },
    { control: "record", form: 0, text: "Echoed{}Extensions.Echo{}{}what<{z}>zip" },
    { control: "record", form: 0, text: "Moved{}Forms{}main{}x<{z}>5" },
    { control: "record", form: 0, text: "Lost{}No.Such.Class{}{}a<{z}>1" },
    { control: "call", form: 0, function: "globalOnly", arguments: "g1", delimiter: "," },
    { control: "call", form: 0, function: "helpers.greet", arguments: "a1,b1", delimiter: "," },
    { control: "call", form: 0, function: "noSuchFunction", arguments: "x", delimiter: "," },
    { control: "call", form: 0, function: "finish", arguments: "x,y", delimiter: "," },
  ];
  for (const c of controls) {
    await host.control(c);
    await deliverOutbox(page, host);
  }
  try {
    await waitForMark(page, "finished");
  } catch {
    await failWithState(page, "the movie did not receive the runtime's last call", consoleErrors, host);
  }
  const state = await pageState(page);
  await page.close();

  for (const c of state.checks) record(c.group, c.name, c.ok, c.detail);

  // The handshake, in order and with the bridge's texts; this movie is form 0.
  const handshake = state.calls.filter((c) => c.command.lastIndexOf(".") === 3).slice(0, 4);
  equal("handshake", "calls and their texts", handshake.map((c) => [c.command, ...c.args]), [
    ["vyn.hasEI", null],
    ["vyn.initialise", "000000", ""],
    ["vyn.initforms", "000000", ""],
    ["vyn.flash9ready", "000000", '<{tarn}>"eventRecords"'],
  ]);
  const argumentTexts = (name) => state.calls.filter((c) => c.command === name).map((c) => c.args[1]);
  equal("wire", "argument text as the bridge writes it", argumentTexts("vyn.Extensions.Echo.args")[0],
    '<{tarn}>"a@co@b","5","2.5","true","1@co@2","x@amp@y","","q@dq@q","<{tarn}>","' +
    'New@co@ @dq@t@dq@ @amp@ co <b> 1 > 0 \\ end \u00e9\u{1F600}"');
  equal("wire", "no arguments, empty argument text", argumentTexts("vyn.Extensions.Echo.args")[1], "");
  const order = state.calls.map((c) => c.command + " " + c.args[1]);
  record("wire", "ASYNC ran later, as an ordinary call",
    order.indexOf('vyn.Application.settitle <{tarn}>"later"') > order.indexOf('vyn.Extensions.Echo.args <{tarn}>"after the ASYNC calls"'),
    JSON.stringify(order.slice(-4)));
  equal("wire", "property read, write and read", state.calls.filter((c) => /Application\.(set|get)title$/.test(c.command))
    .map((c) => [c.command, c.args[1]]).slice(1, 4),
    [["vyn.Application.gettitle", ""], ["vyn.Application.settitle", '<{tarn}>"by property"'], ["vyn.Application.gettitle", ""]]);
  equal("call", "titles the runtime set", host.titles, [TITLE, "by property", "later"]);
  equal("errors", "message boxes of the missing method and module", host.messages, [
    { text: "Error: couldn't locate method 'noSuchMethod' in runtime module: vyn.Application", caption: "RUNTIME ERROR" },
    { text: "Error: couldn't locate runtime module: vyn.Nothing", caption: "RUNTIME ERROR" },
  ]);
  equal("events", "no runtime call while the movie handled the runtime's calls",
    state.calls.slice(callsBeforeEvents).map((c) => c.command), []);
  equal("events", "handlers, records and listeners in order", state.events, [
    ["\"onFormResize\"", "\"main\"", "\"800\"", "\"600\"", "\"816\"", "\"639\""],
    ["\"FormResizeHandler\"", "\"FormResize\"", "\"main\"", "\"800\""],
    ["\"Application.onFormResize\"", "\"FormResize\"", "\"639\""],
    ["\"listener\"", "\"FormResize\"", "\"816\""],
    ["\"onAppTimer3\"", "\"0\""],
    ["\"Timer listener\"", "\"Timer3\"", "\"0\""],
    ["\"onDragDrop\"", "\"C:\\in\\a.txt|b c.txt\""],
    ["\"object listener\"", "\"DragDrop\"", "[\"C:\\in\\a.txt\",\"b c.txt\"]"],
    ["\"extension listener\"", "\"Echoed\"", "\"zip\""],
    ["\"form onMoved\"", "\"5\""],
    ["\"Vyn.functions.globalOnly\"", "\"g1\""],
    ["\"helpers.greet\"", "\"a1\"", "\"b1\""],
    ["\"finish\"", "\"x\"", "\"y\""],
  ]);
  record("page", "no player errors", consoleErrors.length === 0, consoleErrors.join(" | "));
}

// The test movie in a page without a runtime: in mode "none" nothing in the page answers, in
// mode "silent" the page answers nothing but records what was asked, which must be the first
// question of the handshake alone.
async function playWithoutRuntime(session, args, mode) {
  const { page, consoleErrors } = await openPage(session, args.movie, mode, null);
  try {
    await waitForMark(page, "checksDone");
  } catch {
    await failWithState(page, `the test movie did not finish without a runtime (${mode})`, consoleErrors, null);
  }
  const state = await pageState(page);
  await page.close();
  const group = `no runtime (${mode})`;
  for (const c of state.checks) record(c.group === "none" ? group : c.group, c.name, c.ok, c.detail);
  if (mode === "silent")
    equal(group, "nothing asked after vyn.hasEI", state.calls.map((c) => [c.command, ...c.args]), [["vyn.hasEI", null]]);
  equal(group, "no listener ran", state.events, []);
  record(group, "no player errors", consoleErrors.length === 0, consoleErrors.join(" | "));
}

// The sample application in the main form (form 0) of a runtime of its own: its calls, and what
// it makes of a timer tick and a resize.
async function playSample(session, args) {
  const host = new RuntimeHost(args.host, FORMS);
  currentHost = host;
  try {
    const { page, consoleErrors } = await openPageWith(session, args.sample, host);
    const calls = async () => (await pageState(page)).calls.map((c) => [c.command, ...c.args.slice(1)]);
    const deadline = Date.now() + WAIT_MS;
    while (!(await calls()).some((c) => c[0] === "vyn.Application.Timer.start") && Date.now() < deadline) {
      await new Promise((r) => setTimeout(r, 50));
    }
    await host.control({ control: "tick" });
    await host.control({ control: "event", name: "resize", form: 0 });
    await deliverOutbox(page, host);
    while (host.titles.length < 2 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    equal("sample", "its calls", (await calls()).filter((c) => !c[0].startsWith("vyn.initforms")), [
      ["vyn.hasEI"],
      ["vyn.initialise", ""],
      ["vyn.flash9ready", '<{tarn}>"eventRecords"'],
      ["vyn.Application.getFormNames", ""],
      ["vyn.Application.settitle", '<{tarn}>"ActionScript 3 Sample"'],
      ["vyn.Application.Timer.start", '<{tarn}>"1","1000","true"'],
      ["vyn.Application.settitle", '<{tarn}>"ActionScript 3 Sample (816 x 639)"'],
    ]);
    equal("sample", "titles it set, the second on a resize", host.titles,
      ["ActionScript 3 Sample", "ActionScript 3 Sample (816 x 639)"]);
    record("sample", "no player errors", consoleErrors.length === 0, consoleErrors.join(" | "));
    await page.close();
  } finally {
    await host.close();
  }
}

// A Flash 9 movie made without the library, in the main form of a runtime of its own: it never
// asked for the event records, so its callback hears the handler calls alone, and the records
// keep to the call variable.
async function playPlainMovie(session, args) {
  const host = new RuntimeHost(args.host, ["main"]);
  currentHost = host;
  try {
    const { page, consoleErrors } = await openPageWith(session, args.plain, host);
    try {
      await waitForMark(page, "plainReady");
      for (const c of [
        { control: "event", name: "resize", form: 0 },
        { control: "record", form: 0, text: "Echoed{}Extensions.Echo{}{}what<{z}>zip" },
        { control: "call", form: 0, function: "finish", arguments: "x", delimiter: "," },
      ]) {
        await host.control(c);
        await deliverOutbox(page, host);
      }
      await waitForMark(page, "finished");
    } catch {
      await failWithState(page, "the plain movie did not finish", consoleErrors, host);
    }
    const state = await pageState(page);
    await page.close();
    equal("plain movie", "its declaration asks for nothing", state.calls.find((c) => c.command === "vyn.flash9ready")?.args,
      ["000000", "<{tarn}>"]);
    equal("plain movie", "its callback hears handler calls only", state.events, [
      ["handler", "onFormResize!}}v{}!main!}}v{}!800!}}v{}!600!}}v{}!816!}}v{}!639"],
      ["handler", "finish!}}v{}!x"],
    ]);
    equal("plain movie", "the records keep to the call variable",
      host.variables.filter((v) => v.name === "vyn.__dispatchEvent").map((v) => v.value.split("!}}v{}!")[0]),
      ["FormResize", "Echoed"]);
    record("plain movie", "no player errors", consoleErrors.length === 0, consoleErrors.join(" | "));
  } finally {
    await host.close();
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  if (!fs.existsSync(path.join(HERE, "node_modules", "@ruffle-rs", "ruffle", "ruffle.js"))) {
    console.error("as3.mjs: the player is not installed: run tests/movie/setup.sh");
    return 1;
  }
  const session = new Session();
  const caseDir = path.join(session.tmp, "case");
  fs.mkdirSync(caseDir);
  for (const f of [args.movie, args.sample, args.plain]) if (f) fs.copyFileSync(f, path.join(caseDir, path.basename(f)));
  const host = new RuntimeHost(args.host, FORMS);
  currentHost = host;
  const abandon = (why) => {
    console.error(`as3.mjs: ${why}`);
    host.child.kill("SIGKILL");
    session.killChrome();
    fs.rmSync(session.tmp, { recursive: true, force: true });
    process.exit(1);
  };
  const watchdog = setTimeout(() => abandon(`gave up after ${WATCHDOG_MS} ms`), WATCHDOG_MS);
  for (const signal of ["SIGINT", "SIGTERM", "SIGHUP"]) process.on(signal, () => abandon(`stopped by ${signal}`));
  try {
    await session.start({
      "/ruffle/": path.join(HERE, "node_modules", "@ruffle-rs", "ruffle"),
      "/page/": path.join(HERE, "page"),
      "/case/": caseDir,
      "/host/": (req, res) => hostRoute(currentHost)(req, res),
    });
    await playLibraryTest(session, args, host);
    await playWithoutRuntime(session, args, "none");
    await playWithoutRuntime(session, args, "silent");
    if (args.sample) await playSample(session, args);
    if (args.plain) await playPlainMovie(session, args);
    record("host", "the runtime host understood every line", host.errors.length === 0, host.errors.join(" | "));
  } catch (e) {
    record("run", "the tier ran to the end", false, e.stack || String(e));
  } finally {
    await host.close();
    await session.close();
    clearTimeout(watchdog);
  }
  return report() ? 1 : 0;
}

process.exitCode = await main();
