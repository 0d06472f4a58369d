// Starts what a movie test needs and takes it down again in every path: a static file server
// on 127.0.0.1, and Debian's Chromium, headless, in a profile of its own inside the test's
// temporary folder, driven by playwright-core over the DevTools protocol.

import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const CHROMIUM = process.env.VYN_CHROMIUM || "/usr/bin/chromium";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".swf": "application/x-shockwave-flash",
  ".txt": "text/plain; charset=utf-8",
  ".json": "application/json",
  ".map": "application/json",
};

// routes: URL prefix -> folder, or a function (request, response, rest of the path) that answers
// itself; a request outside every folder, or for a missing file, gets 404. Files may be replaced between requests (each case writes its own movie copies).
export function startServer(routes) {
  const requests = [];
  const server = http.createServer((req, res) => {
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    requests.push(urlPath);
    for (const [prefix, folder] of Object.entries(routes)) {
      if (!urlPath.startsWith(prefix)) continue;
      if (typeof folder === "function") {
        folder(req, res, urlPath.slice(prefix.length));
        return;
      }
      const root = path.resolve(folder);
      const file = path.resolve(root, "." + urlPath.slice(prefix.length - 1));
      if (file !== root && !file.startsWith(root + path.sep)) break;
      fs.readFile(file, (err, data) => {
        if (err) {
          res.writeHead(404).end();
          return;
        }
        res.writeHead(200, {
          "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
          "Cache-Control": "no-store",
        });
        res.end(data);
      });
      return;
    }
    res.writeHead(404).end();
  });
  server.requests = requests;
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

function waitForFile(file, timeoutMs, child) {
  const deadline = Date.now() + timeoutMs;
  return new Promise((resolve, reject) => {
    const poll = () => {
      if (child.exitCode !== null || child.signalCode !== null) {
        reject(new Error(`chromium exited early (${child.exitCode ?? child.signalCode})`));
        return;
      }
      try {
        const text = fs.readFileSync(file, "utf8");
        if (text.includes("\n")) {
          resolve(text);
          return;
        }
      } catch {
        // not written yet
      }
      if (Date.now() > deadline) {
        reject(new Error(`chromium did not open its DevTools port within ${timeoutMs} ms`));
        return;
      }
      setTimeout(poll, 50);
    };
    poll();
  });
}

// Everything a run needs, created under one temporary folder and removed by close(): the
// folder exists from construction on, so that the caller can put its own files in it.
export class Session {
  constructor({ log = () => {} } = {}) {
    this.log = log;
    this.tmp = fs.mkdtempSync(path.join(os.tmpdir(), "vyn-movie-"));
    // Should this process be killed outright (a test timeout), a small guardian takes
    // Chromium's process group (once there is one) and the temporary folder down with it.
    this.guardian = spawn("/bin/sh", ["-c",
      'while kill -0 "$1" 2>/dev/null; do sleep 1; done; ' +
        '[ -f "$2/chrome.pgid" ] && kill -KILL -"$(cat "$2/chrome.pgid")" 2>/dev/null; ' +
        'sleep 1; rm -rf "$2" || { sleep 2; rm -rf "$2"; }',
      "guardian", String(process.pid), this.tmp],
      { stdio: "ignore", detached: true });
    this.guardian.unref();
  }

  async start(routes) {
    this.server = await startServer(routes);
    this.baseUrl = `http://127.0.0.1:${this.server.address().port}`;
    await this.launch();
  }

  async launch() {
    const home = path.join(this.tmp, "home");
    const tmpdir = path.join(this.tmp, "tmp");
    const profile = path.join(this.tmp, "profile");
    for (const d of [home, tmpdir, profile]) fs.mkdirSync(d, { recursive: true });
    const args = [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      // Port 0: Chromium picks a free port and writes it to DevToolsActivePort.
      "--remote-debugging-port=0",
      `--user-data-dir=${profile}`,
      "about:blank",
    ];
    const env = { ...process.env, HOME: home, TMPDIR: tmpdir, XDG_CONFIG_HOME: path.join(home, ".config"),
      XDG_CACHE_HOME: path.join(home, ".cache") };
    this.chrome = spawn(CHROMIUM, args, { env, stdio: ["ignore", "ignore", "pipe"], detached: true });
    this.chromeErr = "";
    this.chrome.stderr.on("data", (d) => {
      if (this.chromeErr.length < 20000) this.chromeErr += d;
    });
    this.chrome.on("error", (e) => {
      this.chromeErr += String(e);
    });
    fs.writeFileSync(path.join(this.tmp, "chrome.pgid"), String(this.chrome.pid));
    const portText = await waitForFile(path.join(profile, "DevToolsActivePort"), 30000, this.chrome);
    const port = Number(portText.split("\n")[0]);
    this.browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`, { timeout: 30000 });
    this.context = this.browser.contexts()[0] || (await this.browser.newContext());
  }

  async newPage() {
    const page = await this.context.newPage();
    page.on("pageerror", (e) => this.log(`page error: ${e.message}`));
    return page;
  }

  killChrome() {
    if (!this.chrome || this.chrome.exitCode !== null || this.chrome.signalCode !== null) return;
    try {
      // Chromium runs helper processes in its own process group (detached above).
      process.kill(-this.chrome.pid, "SIGKILL");
    } catch {
      try {
        this.chrome.kill("SIGKILL");
      } catch {
        // already gone
      }
    }
  }

  async close() {
    if (this.browser) {
      await Promise.race([this.browser.close().catch(() => {}), new Promise((r) => setTimeout(r, 3000))]);
      this.browser = null;
    }
    this.killChrome();
    if (this.chrome && this.chrome.exitCode === null && this.chrome.signalCode === null) {
      await Promise.race([new Promise((r) => this.chrome.once("exit", r)), new Promise((r) => setTimeout(r, 5000))]);
    }
    if (this.server) {
      this.server.closeAllConnections?.();
      await new Promise((r) => this.server.close(r));
      this.server = null;
    }
    if (this.tmp) {
      fs.rmSync(this.tmp, { recursive: true, force: true, maxRetries: 3 });
      this.tmp = null;
    }
    // Last: until Chromium is gone, the guardian still watches this process.
    if (this.guardian) {
      try {
        this.guardian.kill("SIGKILL");
      } catch {
        // already gone
      }
      this.guardian = null;
    }
  }
}
