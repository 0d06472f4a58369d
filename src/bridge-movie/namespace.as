// The script namespace `vyn`: the root object and the constructor of every class object.
//
// Everything lives on _global: once the user's movie replaces the bridge in level 0, the
// bridge's own timeline is gone, and only _global (and the closures' activations) remain.
// Members whose names begin with "__" belong to the bridge; every other member that an
// object does not define is a command of the runtime (__resolve).

// A class object: its name, its parent, and its path below vyn ("Application.Timer").
_global.vyn = function(name, parent) {
    vyn.__initClass(this, name, parent);
};

vyn.__initClass = function(object, name, parent) {
    object.__name = name;
    object.__parent = parent;
    if (parent == undefined || parent.__path == "") {
        object.__path = name;
    } else {
        object.__path = parent.__path + "." + name;
    }
    object.__listeners = {};
    object.__instances = {};
    object.__values = {};
};

// The markers a movie may pass as the last argument of a call.
vyn.SYNC = {toString: function() { return "vyn.SYNC"; }};
vyn.ASYNC = {toString: function() { return "vyn.ASYNC"; }};

// While set, __resolve answers nothing: the bridge uses it to look for a member (an event
// handler, a form) without turning the look-up into a call of the runtime.
vyn.__probing = false;

vyn.__peek = function(object, name) {
    vyn.__probing = true;
    try {
        return object[name];
    } finally {
        vyn.__probing = false;
    }
};

vyn.__command = function(classObject, method) {
    if (classObject.__path == "") {
        return "vyn." + method;
    }
    return "vyn." + classObject.__path + "." + method;
};

// Undefined members of class objects: the method of that name, run by the runtime.
vyn.__classResolve = function(name) {
    var target;
    if (vyn.__probing || name.substr(0, 2) == "__") {
        return undefined;
    }
    target = this;
    return function() {
        return vyn.__call(vyn.__command(target, name), arguments, undefined);
    };
};

// Undefined members of instance objects: the same, with the instance id as first argument.
vyn.__instanceResolve = function(name) {
    var instance;
    if (vyn.__probing || name.substr(0, 2) == "__") {
        return undefined;
    }
    instance = this;
    return function() {
        return vyn.__call(vyn.__command(instance.__class, name), arguments, instance.__id);
    };
};

vyn.prototype.__resolve = vyn.__classResolve;

// Class objects that are functions (vyn itself and the instance classes) cannot inherit
// from vyn.prototype; they get its members as their own.
vyn.__classMembers = ["addEventListener", "removeEventListener", "dispatchEvent"];

vyn.__adoptClassMembers = function(object) {
    var i;
    for (i = 0; i < vyn.__classMembers.length; i++) {
        object[vyn.__classMembers[i]] = vyn.prototype[vyn.__classMembers[i]];
    }
};

// --- calls of the runtime ---------------------------------------------------------------------

// The argument text: "<{tarn}>" and the arguments in double quotes joined by ",", each with
// its commas, quotes and ampersands escaped; empty without arguments. Arguments that are
// not texts are escaped too once written as text: an unescaped comma in a list would split
// it into several arguments.
vyn.__argumentText = function(list) {
    var quoted = [];
    var i;
    if (list.length == 0) {
        return "";
    }
    for (i = 0; i < list.length; i++) {
        quoted.push("\"" + vyn.__escape(String(list[i])) + "\"");
    }
    return "<{tarn}>" + quoted.join(",");
};

// A module command ("vyn.Application.settitle") is synchronous unless its last argument is
// vyn.ASYNC; a special command of the handshake ("vyn.initialise") only when it is vyn.SYNC.
vyn.__call = function(command, args, instanceId) {
    var list = [];
    var i;
    var last;
    var special = command.lastIndexOf(".") == 3;
    var synchronous;
    var reply;
    var value;
    if (instanceId !== undefined) {
        list.push(instanceId);
    }
    for (i = 0; i < args.length; i++) {
        list.push(args[i]);
    }
    last = list[list.length - 1];
    synchronous = special ? last === vyn.SYNC : last !== vyn.ASYNC;
    if (list.length > 0 && (last === vyn.SYNC || last === vyn.ASYNC)) {
        list.pop();
    }
    if (!synchronous) {
        vyn.__send(command, list);
        return undefined;
    }
    reply = flash.external.ExternalInterface.call(command, vyn.formid, vyn.__argumentText(list));
    if (special) {
        return reply == null ? undefined : String(reply);
    }
    value = vyn.__readReply(reply);
    if (command == "vyn.Application.createForm" && list.length > 0) {
        // Touching the new form's name makes vyn.Forms ask for the form list again.
        value = vyn.__touchForm(String(list[0]), value);
    }
    return value;
};

vyn.__touchForm = function(name, value) {
    var forms = vyn.__peek(vyn, "Forms");
    if (forms != undefined) {
        forms[name];
    }
    return value;
};

// No reply (or an empty one) is no value; anything else must read as a value.
vyn.__readReply = function(reply) {
    var text;
    if (reply == null) {
        return undefined;
    }
    text = String(reply);
    if (text == "") {
        return undefined;
    }
    return vyn.__read(text);
};

// Asynchronous calls go out as FSCommand. The runtime does not answer FSCommand, so they
// have no effect; a function given as last argument would be the callback, and is dropped.
vyn.__send = function(command, list) {
    if (list.length > 0 && typeof list[list.length - 1] == "function") {
        list.pop();
    }
    getURL("FSCommand:" + command, vyn.__argumentText(list));
};

vyn.__initClass(vyn, "", undefined);
vyn.__resolve = vyn.__classResolve;
