// The user movie of the movie tests. The bridge loads it into level 0; from there it checks
// what the bridge built and makes the calls whose texts the page records, reporting every
// check to the page. Functions at the end receive what the page sends later through
// "vyn.__callFunction".

var EI = flash.external.ExternalInterface;
EI.call("vynTest.mark", "user");

function show(value) {
    if (typeof value == "string") {
        return "\"" + value + "\"";
    }
    return String(value) + " (" + typeof value + ")";
}

function check(group, name, ok, detail) {
    EI.call("vynTest.check", group, name, ok == true, detail == undefined ? "" : String(detail));
}

function same(group, name, actual, expected) {
    check(group, name, actual === expected, "got " + show(actual) + ", expected " + show(expected));
}

// The message of the error a reply throws, or "no error".
function replyError(text) {
    try {
        vyn.Application.echo(text);
    } catch (e) {
        return e.name + ": " + e.message;
    }
    return "no error";
}

function classNamed(owner, name) {
    return vyn.__peek(owner, name);
}

var mode = EI.call("vynTest.mode");

same("ready", "vyn is the namespace constructor", typeof vyn, "function");
same("ready", "form id text", vyn.formid, "000010");

if (mode == "none") {
    same("none", "no classes without a runtime", classNamed(vyn, "Application"), undefined);
    same("none", "no forms without a runtime", classNamed(vyn, "Forms"), undefined);
    EI.call("vynTest.mark", "checksDone");
} else {
    runChecks();
}

function runChecks() {
    var b;
    var b2;
    var list;
    var object;
    var date;
    var xml;
    var created;

    // --- classes and properties from the descriptor --------------------------------------------
    same("classes", "Application is a class object", typeof classNamed(vyn, "Application"), "object");
    same("classes", "nested class Application.Timer", typeof classNamed(vyn.Application, "Timer"), "object");
    same("classes", "extension class Extensions.Zip", typeof classNamed(vyn.Extensions, "Zip"), "object");
    same("classes", "a child listed before its parent shares it", classNamed(vyn.Dialogs, "BrowseFile").__parent, vyn.Dialogs);
    same("classes", "System.Paths below System", typeof classNamed(vyn.System, "Paths"), "object");
    same("classes", "instance class is a constructor", typeof classNamed(vyn, "Browser"), "function");
    same("classes", "Forms is an instance class", typeof classNamed(vyn, "Forms"), "function");
    same("classes", "ppsv text, doubled backslashes collapsed", vyn.Application.path, "C:\\Apps\\");
    same("classes", "ppsv text filename", vyn.Application.filename, "demo.exe");
    same("classes", "ppsv lone backslash", vyn.System.Paths.network, "\\");
    same("classes", "ppsv deep path", vyn.System.Paths.programFiles, "C:\\Program Files\\");
    same("classes", "ppsv string true stays text", vyn.System.isUsingEI, "true");
    same("classes", "ppsv screen width is text", vyn.System.screenWidth, "1024");
    same("classes", "ppsv integer read in decimal", vyn.TestOnly.count, 10);
    same("classes", "ppsv boolean false", vyn.TestOnly.flag, false);
    same("classes", "ppsv boolean true", vyn.TestOnly.on, true);
    same("classes", "ppsv number", vyn.TestOnly.ratio, 2.5);
    same("classes", "ppsv network path keeps two backslashes", vyn.TestOnly.share, "\\\\server\\share\\");
    same("classes", "initppsv reply makes no global", _global.invalid, undefined);
    same("classes", "get reads through gettitle", vyn.Application.title, "Main title");
    vyn.Application.title = "New, \"t\" & co";
    vyn.Menu.Tray.iconHint = "tip";
    same("classes", "set-only property reads the reply of its write", vyn.Menu.Tray.iconHint, "hint kept: tip");
    vyn.Application.isMinimized = true;
    vyn.Application.Timer.start(250);

    b = new vyn.Browser();
    b2 = new vyn.Browser();
    same("classes", "instance id from create", b.id, 7);
    same("classes", "second instance id", b2.id, 8);
    check("classes", "instance of its class", b instanceof vyn.Browser, "");
    same("classes", "instance property read with the instance id", b2.width, 308);
    b.navigate("http://x/?a=1&b=2");

    // --- synchronous calls ------------------------------------------------------------------
    vyn.Application.doThing("a,b", "say \"hi\"", "x&y", 5, true);
    vyn.Application.exit();
    vyn.Application.exit(vyn.SYNC);
    same("call", "special command with SYNC answers text", vyn.initppsv(vyn.SYNC), "invalid");
    same("call", "special command without SYNC goes out as FSCommand", vyn.someSpecial("s"), undefined);

    // --- reply values -------------------------------------------------------------------
    same("reply", "integer", vyn.Application.echo("42"), 42);
    same("reply", "negative number with exponent", vyn.Application.echo("-12.5e1"), -125);
    same("reply", "leading zeros read in decimal", vyn.Application.echo("010"), 10);
    same("reply", "true", vyn.Application.echo("true"), true);
    same("reply", "false", vyn.Application.echo("false"), false);
    same("reply", "null", vyn.Application.echo("null"), null);
    same("reply", "text with quotes", vyn.Application.echo("\"say \"hi\"\""), "say \"hi\"");
    same("reply", "text with backslashes", vyn.Application.echo("\"C:\\a\\new\""), "C:\\a\\new");
    same("reply", "text with comma and ampersand", vyn.Application.echo("\"a, b & c\""), "a, b & c");
    same("reply", "white space and comments around a value", vyn.Application.echo(" /* c */ 5 // tail"), 5);
    list = vyn.Application.echo("[\"a\",\"b,c\",3,[true,null]]");
    check("reply", "list", list instanceof Array && list.length == 4 && list[0] === "a" && list[1] === "b,c" && list[2] === 3
        && list[3][0] === true && list[3][1] === null, show(list));
    same("reply", "empty list", vyn.Application.echo("[]").length, 0);
    list = vyn.Application.echo("[{\"k\":\"v\",\"n\":[1,2]},{}]");
    object = list[0];
    check("reply", "object", object.k === "v" && object.n[1] === 2 && typeof list[1] == "object", show(object.k) + " " + show(object.n));
    date = vyn.Application.echo("#86400000#");
    check("reply", "date", date instanceof Date && date.getTime() == 86400000, show(date));
    xml = vyn.Application.echo("<doc a='1'><item>x</item><item/></doc>");
    check("reply", "xml", xml instanceof XML && xml.firstChild.nodeName == "doc" && xml.firstChild.attributes.a == "1"
        && xml.firstChild.childNodes.length == 2 && xml.firstChild.firstChild.firstChild.nodeValue == "x", show(xml));
    same("reply", "error Bad string", replyError("\"abc"), "ReplyError: Bad string");
    same("reply", "error Bad array", replyError("[1,2"), "ReplyError: Bad array");
    same("reply", "error Bad object", replyError("[{\"a\" 1}]"), "ReplyError: Bad object");
    same("reply", "error Bad number", replyError("-"), "ReplyError: Bad number");
    same("reply", "error Syntax error", replyError("nope"), "ReplyError: Syntax error");
    same("reply", "error after the value", replyError("1 2"), "ReplyError: Syntax error");
    same("reply", "error Unterminated comment", replyError("/* x"), "ReplyError: Unterminated comment");

    // --- asynchronous calls -------------------------------------------------------------
    same("async", "ASYNC call returns nothing", vyn.Application.exit(vyn.ASYNC), undefined);
    _global.callbackRan = false;
    vyn.Application.settitle("later", function() { _global.callbackRan = true; }, vyn.ASYNC);

    // --- forms ---------------------------------------------------------------------------
    same("forms", "thisForm is the calling form", vyn.Forms.thisForm, vyn.Forms.palette);
    same("forms", "type from the form list", vyn.Forms.palette.type, "transparent");
    same("forms", "standard type", vyn.Forms.main.type, "standard");
    same("forms", "instance id is the name", vyn.Forms.main.id, "main");
    same("forms", "a form unknown at start is asked for again", typeof vyn.Forms.later, "object");
    created = vyn.Application.createForm("child", "child.swf", 0, 0, 100, 100, "standard");
    same("forms", "createForm reply", created, true);
    same("forms", "created form known right after createForm", typeof classNamed(vyn.Forms, "child"), "object");
    same("forms", "form property through the form's id", vyn.Forms.child.title, "title of child");
    vyn.Forms.main.title = "T";
    vyn.Forms.main.close();

    // --- events ------------------------------------------------------------------------
    vyn.Application.FormResizeHandler = function(e) {
        EI.call("vynTest.event", "FormResizeHandler", e.type, e.formname, e.width, this === vyn.Application);
    };
    vyn.Application.onFormResize = function(e) {
        EI.call("vynTest.event", "onFormResize", e.type);
    };
    _global.listenerObject = {FormResize: function(e) {
        EI.call("vynTest.event", "listener object", e.type, this === _global.listenerObject);
    }};
    vyn.Application.addEventListener("FormResize", _global.listenerObject);
    vyn.Application.addEventListener("FormResize", function(e) {
        EI.call("vynTest.event", "listener function", e.type);
    });
    _global.removedListener = function(e) {
        EI.call("vynTest.event", "removed listener");
    };
    vyn.Application.addEventListener("FormResize", _global.removedListener);
    vyn.Application.removeEventListener("FormResize", _global.removedListener);
    vyn.Application.onFilesDropped = function(e) {
        EI.call("vynTest.event", "onFilesDropped", e.files instanceof Array, e.files.length, e.files[1]);
    };
    vyn.Application.Timer.onAppTimer = function(e) {
        EI.call("vynTest.event", "Timer onAppTimer", e.type, e.id);
    };
    vyn.Forms.palette.onMoved = function(e) {
        EI.call("vynTest.event", "palette onMoved", e.x, this === vyn.Forms.palette);
    };
    vyn.Application.onCustom = function(e) {
        EI.call("vynTest.event", "onCustom", e.type, e.detail);
    };
    vyn.Application.dispatchEvent({type: "Custom", detail: "from the movie"});

    EI.call("vynTest.mark", "checksDone");
}

// Reached through "vyn.__callFunction".
function onFormResize(name, width, height) {
    EI.call("vynTest.event", "root onFormResize", name, width, height, arguments.length);
}

_global.globalOnly = function(a) {
    EI.call("vynTest.event", "global globalOnly", a, arguments.length);
};

function both(a) {
    EI.call("vynTest.event", "root both", a);
}

_global.both = function(a) {
    EI.call("vynTest.event", "global both", a);
};

var helpers = {greet: function(a, b) {
    EI.call("vynTest.event", "helpers.greet", a, "[" + b + "]", this === helpers, arguments.length);
}};

function finish() {
    EI.call("vynTest.event", "finish", _global.callbackRan);
}
