// The runtime behind the page: the vyn_movie_host program (tests/movie/host), which answers the
// player's requests with the runtime's own command execution, and the player's side of the
// exchange: the XML request a player makes of an ExternalInterface call, and the reply it reads.

import { spawn } from "node:child_process";
import readline from "node:readline";

function escapeXml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;").replace(/'/g, "&apos;");
}

function unescapeXml(text) {
  return text.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"')
    .replace(/&apos;/g, "'").replace(/&amp;/g, "&");
}

function valueXml(value) {
  if (value === null) return "<null/>";
  if (value === undefined) return "<undefined/>";
  if (value === true) return "<true/>";
  if (value === false) return "<false/>";
  if (typeof value === "number") return `<number>${value}</number>`;
  return `<string>${escapeXml(String(value))}</string>`;
}

// The request a player sends its container for ExternalInterface.call(command, ...args).
export function requestXml(command, args) {
  return `<invoke name="${escapeXml(command)}" returntype="xml"><arguments>${args.map(valueXml).join("")}</arguments></invoke>`;
}

// The value a player hands the movie for the container's reply.
export function replyValue(xml) {
  const m = /^<string>([\s\S]*)<\/string>$/.exec(xml);
  if (m) return unescapeXml(m[1]);
  if (xml === "<null/>") return null;
  return undefined;
}

// The function name and the string arguments of an invoke text the runtime sends into a movie,
// as a player reads them.
export function parseInvoke(text) {
  const name = /^<invoke name="([^"]*)"/.exec(text);
  const args = [];
  const re = /<string>([\s\S]*?)<\/string>/g;
  let m;
  while ((m = re.exec(text)) !== null) args.push(unescapeXml(m[1]));
  return { name: name ? name[1] : null, args };
}

export class RuntimeHost {
  constructor(program, forms) {
    this.child = spawn(program, forms.flatMap((f) => ["--form", f]), { stdio: ["pipe", "pipe", "pipe"] });
    this.waiting = []; // resolvers of requests and controls, in order
    this.outbox = []; // calls into the movie not yet handed over: {form, name, args}
    this.variables = []; // {form, name, value}: what the runtime set as movie variables
    this.messages = []; // message boxes: {text, caption}
    this.titles = []; // what settitle set
    this.exitCodes = [];
    this.errors = [];
    this.stderr = "";
    this.child.stderr.on("data", (d) => {
      if (this.stderr.length < 20000) this.stderr += d;
    });
    this.exited = new Promise((resolve) => this.child.once("exit", (code, signal) => resolve(code ?? signal)));
    this.exited.then((why) => {
      for (const w of this.waiting.splice(0)) w.reject(new Error(`the runtime host ended (${why}): ${this.stderr}`));
    });
    readline.createInterface({ input: this.child.stdout }).on("line", (line) => this.receive(line));
  }

  receive(line) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      this.errors.push(`not JSON: ${line}`);
      return;
    }
    if ("invoke" in message) {
      this.outbox.push({ form: message.form, ...parseInvoke(message.invoke), text: message.invoke });
    } else if ("variable" in message) {
      this.variables.push({ form: message.form, name: message.variable, value: message.value });
    } else if ("message" in message) {
      this.messages.push({ text: message.message, caption: message.caption });
    } else if ("title" in message) {
      this.titles.push(message.title);
    } else if ("exitWithCode" in message) {
      this.exitCodes.push(message.exitWithCode);
    } else if ("reply" in message || "done" in message || "error" in message) {
      const w = this.waiting.shift();
      if (!w) this.errors.push(`unexpected: ${line}`);
      else if ("error" in message) w.reject(new Error(message.error));
      else w.resolve(message);
    } else {
      this.errors.push(`unknown: ${line}`);
    }
  }

  send(message) {
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      this.child.stdin.write(JSON.stringify(message) + "\n");
    });
  }

  // The runtime's answer to one ExternalInterface call, as the movie receives it.
  async call(command, args) {
    const message = await this.send({ request: requestXml(command, args) });
    return replyValue(message.reply);
  }

  control(message) {
    return this.send(message);
  }

  takeOutbox() {
    return this.outbox.splice(0);
  }

  async close() {
    this.child.stdin.end();
    const timeout = new Promise((r) => setTimeout(() => r("timeout"), 5000));
    if ((await Promise.race([this.exited, timeout])) === "timeout") this.child.kill("SIGKILL");
  }
}

// The route that serves the page's synchronous requests: POST /host/call {command, args}.
export function hostRoute(host) {
  return (req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (d) => (body += d));
    req.on("end", async () => {
      try {
        const { command, args } = JSON.parse(body);
        const value = await host.call(command, args);
        res.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-store" });
        res.end(JSON.stringify({ value: value === undefined ? null : value }));
      } catch (e) {
        res.writeHead(500).end(String(e));
      }
    });
  };
}
