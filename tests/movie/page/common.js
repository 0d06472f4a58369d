// What every movie test page shares: the object the player calls into for "vyn.*" commands (it
// evaluates the command name as an expression in the page), the test movies' report functions,
// and the player itself.
"use strict";

window.vynPage = {
  // A function object for a dotted path whose calls are recorded in host.calls and answered by
  // answer(path, args); every member is the same for a longer path.
  callable(host, path, answer) {
    const target = function () {};
    return new Proxy(target, {
      get(_, key) {
        if (typeof key === "symbol") return undefined;
        return window.vynPage.callable(host, path + "." + key, answer);
      },
      apply(_, __, args) {
        const list = Array.from(args);
        host.calls.push({ command: path, args: list, time: performance.now() });
        return answer(path, list);
      },
    });
  },

  // vynTest.*: what the test movies call to report. An event is a list of values, given as
  // arguments or as one array.
  reportTo(host) {
    window.vynTest = {
      mark(name) {
        host.marks[name] = performance.now();
        return true;
      },
      check(group, name, ok, detail) {
        host.checks.push({ group, name, ok: ok === true, detail: String(detail) });
        return true;
      },
      event(...values) {
        const list = values.length === 1 && Array.isArray(values[0]) ? values[0] : values;
        host.events.push(list.map(String));
        return true;
      },
      mode() {
        return host.mode;
      },
    };
  },

  // A player in #stage playing the movie; window.VYN_LOG_LEVEL chooses how much it logs.
  play(movieUrl) {
    const player = window.RufflePlayer.newest().createPlayer();
    player.style.width = "550px";
    player.style.height = "400px";
    document.getElementById("stage").appendChild(player);
    player.ruffle().load({
      url: movieUrl,
      allowScriptAccess: true,
      autoplay: "on",
      unmuteOverlay: "hidden",
      splashScreen: false,
      preferredRenderer: "canvas",
      logLevel: window.VYN_LOG_LEVEL || "warn",
      publicPath: "/ruffle/",
      letterbox: "off",
      warnOnUnsupportedContent: false,
      openUrlMode: "deny",
    });
    return player;
  },
};
