// Calls and events from the runtime. The runtime sets the variable "vyn.__callFunction" to a
// function path and its arguments joined by "!}}v{}!"; event records arrive the same way,
// addressed to vyn.__dispatchEvent.

// Listeners by event type, per class object or instance.
vyn.prototype.addEventListener = function(type, listener) {
    var list = this.__listeners[type];
    var i;
    if (list == undefined) {
        list = [];
        this.__listeners[type] = list;
    }
    for (i = 0; i < list.length; i++) {
        if (list[i] === listener) {
            return;
        }
    }
    list.push(listener);
};

vyn.prototype.removeEventListener = function(type, listener) {
    var list = this.__listeners[type];
    var i;
    if (list == undefined) {
        return;
    }
    for (i = list.length - 1; i >= 0; i--) {
        if (list[i] === listener) {
            list.splice(i, 1);
        }
    }
};

// Runs, in this order: the target's method type + "Handler", its method "on" + Type, and
// every listener of the type (an object's method named like the type, or a function).
vyn.prototype.dispatchEvent = function(event) {
    var type = String(event.type);
    var handler = vyn.__peek(this, type + "Handler");
    var onHandler = vyn.__peek(this, "on" + type.charAt(0).toUpperCase() + type.substr(1));
    var list = this.__listeners[type];
    var i;
    var listener;
    var method;
    if (typeof handler == "function") {
        handler.call(this, event);
    }
    if (typeof onHandler == "function") {
        onHandler.call(this, event);
    }
    if (list == undefined) {
        return;
    }
    // A listener may add or remove listeners: run the ones registered when it started.
    list = list.slice();
    for (i = 0; i < list.length; i++) {
        listener = list[i];
        if (typeof listener == "function") {
            listener.call(this, event);
        } else if (listener != undefined) {
            method = vyn.__peek(listener, type);
            if (typeof method == "function") {
                method.call(listener, event);
            }
        }
    }
};

vyn.__adoptClassMembers(vyn);

// The class object of a path below vyn ("Application.Timer"), or undefined.
vyn.__findClass = function(path) {
    var names;
    var target = vyn;
    var i;
    if (path == undefined || path == "") {
        return vyn;
    }
    names = vyn.__split(path, ".");
    for (i = 0; i < names.length && target != undefined; i++) {
        target = vyn.__peek(target, names[i]);
    }
    return target;
};

// An event record: event name, class name, instance id, parameters.
vyn.__dispatchEvent = function(type, className, instanceId, parameters) {
    var target = vyn.__findClass(className);
    var instance;
    var event;
    var pairs;
    var pair;
    var value;
    var i;
    if (target == undefined || target.__listeners == undefined) {
        return;
    }
    if (instanceId != undefined && instanceId != "") {
        instance = target.__instances[instanceId];
        if (instance != undefined) {
            target = instance;
        }
    }
    event = {type: type};
    if (parameters != undefined && parameters != "") {
        pairs = vyn.__split(parameters, "<{!z!}>");
        for (i = 0; i < pairs.length; i++) {
            if (pairs[i] == "") {
                continue;
            }
            pair = vyn.__splitOnce(pairs[i], "<{z}>");
            value = pair[1];
            if (value != undefined && value.charAt(0) == "[") {
                value = vyn.__readList(value);
            }
            event[pair[0]] = value;
        }
    }
    target.dispatchEvent(event);
};

// A list value of an event parameter; one that does not read as a list stays text.
vyn.__readList = function(text) {
    try {
        return vyn.__read(text);
    } catch (error) {
        return text;
    }
};

// The object named by a dotted path: the first name is looked up on the root timeline (the
// user's movie in level 0), then in _global; "_root", "_level0" and "_global" name those.
vyn.__findObject = function(path) {
    var names = vyn.__split(path, ".");
    var first = names[0];
    var target;
    var i;
    if (first == "_root" || first == "_level0") {
        target = _level0;
    } else if (first == "_global") {
        target = _global;
    } else {
        target = vyn.__peek(_level0, first);
        if (target == undefined) {
            target = vyn.__peek(_global, first);
        }
    }
    for (i = 1; i < names.length && target != undefined; i++) {
        target = vyn.__peek(target, names[i]);
    }
    return target;
};

// A written "vyn.__callFunction": the function path, then its arguments, all texts. A path
// without "." names a function of the root timeline or, failing that, of _global.
vyn.__runCall = function(text) {
    var pieces = vyn.__split(String(text), "!}}v{}!");
    var path = pieces.shift();
    var dot = path.lastIndexOf(".");
    var owner;
    var fn;
    if (dot < 0) {
        owner = _level0;
        fn = vyn.__peek(owner, path);
        if (typeof fn != "function") {
            owner = _global;
            fn = vyn.__peek(owner, path);
        }
    } else {
        owner = vyn.__findObject(path.substring(0, dot));
        if (owner != undefined) {
            fn = vyn.__peek(owner, path.substring(dot + 1));
        }
    }
    if (typeof fn == "function") {
        fn.apply(owner, pieces);
    }
};

// Write-only: reading it gives nothing.
vyn.addProperty("__callFunction", function() { return undefined; }, vyn.__runCall);
