// The bridge movie: builds the script namespace `vyn` for a movie older than Flash 9, asks the
// runtime which classes, properties and forms exist, and then loads the user's movie into
// level 0, where it finds `vyn` ready.

#include "namespace.as"
#include "text.as"
#include "reader.as"
#include "events.as"
#include "classes.as"

// The runtime writes this form's id over the six characters below, as six digits.
vyn.formid = "!}id}!";

// The user's movie sits beside the bridge as "~swd" + (form id + 1) + ".dat".
vyn.__movieUrl = function(bridgeUrl) {
    var url = String(bridgeUrl);
    var query = url.indexOf("?");
    var cut;
    if (query >= 0) {
        url = url.substring(0, query);
    }
    cut = Math.max(url.lastIndexOf("/"), url.lastIndexOf("\\"));
    return url.substring(0, cut + 1) + "~swd" + (vyn.__decimal(vyn.formid) + 1) + ".dat";
};

vyn.__start = function(bridgeUrl) {
    var reply = flash.external.ExternalInterface.call("vyn.hasEI", null);
    // Without the runtime (a reply of nothing) there is nothing to ask: the movie still plays.
    vyn.__hasEI = !(reply == null || String(reply) == "undefined" || String(reply) == "null");
    if (vyn.__hasEI) {
        vyn.__buildClasses(vyn.initialise(vyn.SYNC));
        vyn.__loadForms();
        vyn.__setGlobals(vyn.initppsv(vyn.SYNC));
    }
    loadMovieNum(vyn.__movieUrl(bridgeUrl), 0);
};

vyn.__start(_url);
