// The page plays the runtime's side for a movie in the player: it answers the handshake and
// module calls that the movie makes through ExternalInterface (the player evaluates the
// command name, "vyn.Application.settitle", as a JavaScript expression in this page), encodes
// every reply as the runtime does, records FSCommands, and writes "vyn.__callFunction"
// through the test-only setter callback of the bridge's test copy.
"use strict";

(function () {
  const host = {
    calls: [], // {command, args, time}
    fscommands: [], // {command, args}
    checks: [], // reports of the movie: {group, name, ok, detail}
    events: [], // what the movie's handlers saw
    marks: {}, // name -> time (ms, page clock)
    descriptor: "",
    forms: [
      { name: "main", id: 0, transparent: false },
      { name: "palette", id: 10, transparent: true },
    ],
    // Forms that appear once the movie has asked for the list the first time.
    laterForms: [{ name: "later", id: 11, transparent: false }],
    formListRequests: 0,
    nextInstanceId: 7,
    player: null,
  };
  window.vynHost = host;

  // --- the runtime's texts -------------------------------------------------------------------
  function replaceAll(text, search, replacement) {
    return text.split(search).join(replacement);
  }

  // The result encoding of a form whose movie did not declare itself a Flash 9 movie, minus
  // the XML escaping that the player undoes before the movie sees the reply.
  function encodeResult(result) {
    let r = result;
    let front = "";
    let back = "";
    if (r !== "" && r.startsWith('"')) {
      r = r.slice(1);
      front = '"';
    }
    if (r.endsWith('"')) {
      r = r.slice(0, -1);
      back = '"';
    }
    r = front + r + back;
    if (r !== "" && !r.startsWith("[") && !r.endsWith("]")) {
      r = front + replaceAll(r.slice(front.length, r.length - back.length), '"', "@q@") + back;
    }
    return replaceAll(r, "\\", "\\\\");
  }
  host.encodeResult = encodeResult;

  // The arguments of an argument text, decoded as the runtime does (without the XML stage).
  function splitArguments(text) {
    const at = text.indexOf("<{tarn}>");
    if (at < 0) return [];
    const rest = replaceAll(text.slice(at + "<{tarn}>".length), '"', "");
    return rest.split(",").map((a) => {
      let s = replaceAll(a, "@co@", ",");
      s = replaceAll(s, "@dq@", '"');
      return replaceAll(s, "@amp@", "&");
    });
  }
  host.splitArguments = splitArguments;

  function formList(formIdText) {
    const calling = parseInt(formIdText, 10) || 0;
    return host.forms
      .map((f) => f.name + "<{!z!}>" + (f.transparent ? "transparent" : "standard") +
        (f.id === calling ? "<{!z!}>thisForm" : "") + "<{!z!!}>")
      .join("");
  }

  // Module methods of this stand-in runtime; every other command answers the empty text.
  const methods = {
    "vyn.Application.gettitle": () => '"Main title"',
    "vyn.Application.settitle": () => "",
    "vyn.Menu.Tray.seticonHint": (args) => '"hint kept: ' + args[0] + '"',
    // Answers its first argument as the result: the movie chooses the reply text.
    "vyn.Application.echo": (args) => args[0],
    "vyn.Application.createForm": (args) => {
      host.forms.push({ name: args[0], id: 20 + host.forms.length, transparent: false });
      return "true";
    },
    "vyn.Browser.create": () => String(host.nextInstanceId++),
    "vyn.Browser.getwidth": (args) => String(300 + Number(args[0])),
    "vyn.Forms.gettitle": (args) => '"title of ' + args[0] + '"',
  };

  function answer(command, args) {
    if (command === "vyn.hasEI") return "000001";
    const formId = args[0];
    if (command === "vyn.initialise") return encodeResult(host.descriptor);
    if (command === "vyn.initforms") {
      const list = formList(formId);
      if (host.formListRequests++ === 0) host.forms.push(...host.laterForms);
      return encodeResult(list);
    }
    if (command === "vyn.initppsv") return encodeResult("invalid");
    const method = methods[command];
    return encodeResult(method ? method(splitArguments(args[1] || "")) : "");
  }

  window.vynPage.reportTo(host);

  host.start = async function (movieUrl, mode) {
    host.mode = mode;
    if (mode === "runtime") {
      const response = await fetch("/fixtures/descriptor.txt", { cache: "no-store" });
      host.descriptor = (await response.text()) + (host.extraDescriptor || "");
      window.vyn = window.vynPage.callable(host, "vyn", answer);
    }
    const player = window.vynPage.play(movieUrl);
    player.onFSCommand = (command, args) => {
      host.fscommands.push({ command, args });
      return true;
    };
    host.player = player;
  };

  // The runtime's variable transport: SetVariable("vyn.__callFunction", text).
  host.setCallFunction = function (text) {
    return host.player.vynTestSet("vyn.__callFunction", text);
  };
})();
