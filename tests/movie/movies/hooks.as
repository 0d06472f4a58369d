// Test-only frame script, put in front of the bridge's own in the test copy of the bridge.
// The page can reach a movie only through callbacks, so this one plays the runtime's
// SetVariable: it sets a variable by its path, "vyn.__callFunction" above all.

flash.external.ExternalInterface.call("vynTest.mark", "bridge");

flash.external.ExternalInterface.addCallback("vynTestSet", null, function(name, value) {
    set(name, value);
    return true;
});
