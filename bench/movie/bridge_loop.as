// The bridge movie's side of the benchmark: the user movie, loaded by the bridge once it has
// shaken hands, makes 1,000 calls.
var EI = flash.external.ExternalInterface;
var i;
EI.call("vynTest.mark", "user");
EI.call("vynTest.mark", "loopStart");
for (i = 0; i < 1000; i++) {
    vyn.Application.echo("1");
}
EI.call("vynTest.mark", "loopDone");
