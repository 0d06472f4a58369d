// The page of an ActionScript 3 movie test. It answers nothing itself: every ExternalInterface
// call of the movie ("vyn.Application.settitle", evaluated by the player as an expression in
// this page) goes, while the movie waits, to the test's server, which hands it to the runtime's
// own command execution (tests/movie/host) and returns the reply. The runtime's calls into the
// movie come back through deliver(). The test movies report through vynTest.
"use strict";

(function () {
  const host = {
    calls: [], // {command, args, time}
    checks: [], // {group, name, ok, detail}
    events: [], // what the movie's handlers saw
    marks: {}, // name -> time (ms, page clock)
    mode: null,
    player: null,
  };
  window.vynHost = host;

  function ask(command, args) {
    const xhr = new XMLHttpRequest();
    xhr.open("POST", "/host/call", false); // the movie's call waits for its reply
    xhr.setRequestHeader("Content-Type", "application/json");
    xhr.send(JSON.stringify({ command, args }));
    if (xhr.status !== 200) throw new Error(`the runtime did not answer ${command}: ${xhr.status}`);
    return JSON.parse(xhr.responseText).value;
  }

  window.vynPage.reportTo(host);

  // mode "runtime": calls reach the runtime; "none": no page function answers them; "silent":
  // the page records them and answers nothing.
  host.start = function (movieUrl, mode) {
    host.mode = mode;
    if (mode === "runtime") window.vyn = window.vynPage.callable(host, "vyn", ask);
    if (mode === "silent") window.vyn = window.vynPage.callable(host, "vyn", () => undefined);
    host.player = window.vynPage.play(movieUrl);
  };

  // A call of the runtime into the movie: an ExternalInterface callback the movie offered.
  host.deliver = function (name, args) {
    const fn = host.player[name];
    if (typeof fn !== "function") return `no callback ${name}`;
    fn.apply(host.player, args);
    return "delivered";
  };
})();
