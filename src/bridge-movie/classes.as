// Class objects and their properties, built from the runtime's class-descriptor text, and
// the forms under vyn.Forms.
//
// Descriptor: class entries ending in "<{!z!!}>"; in each, the class path, and after
// "<{!!z!!}>" the properties, each ending in "<{!z!}>", with name, type, access and value
// separated by "<{z}>". A name beginning with "@" is an instance class: the movie creates
// its objects with new.

vyn.__buildClasses = function(descriptor) {
    var entries = vyn.__split(String(descriptor), "<{!z!!}>");
    var entry;
    var properties;
    var fields;
    var classObject;
    var i;
    var j;
    for (i = 0; i < entries.length; i++) {
        if (entries[i] == "") {
            continue;
        }
        entry = vyn.__splitOnce(entries[i], "<{!!z!!}>");
        classObject = vyn.__ensureClass(entry[0]);
        if (entry[1] == undefined) {
            continue;
        }
        properties = vyn.__split(entry[1], "<{!z!}>");
        for (j = 0; j < properties.length; j++) {
            if (properties[j] == "") {
                continue;
            }
            fields = vyn.__split(properties[j], "<{z}>");
            vyn.__defineProperty(classObject, fields[0], fields[1], fields[2], fields[3]);
        }
    }
};

// The class object of a path, creating what is missing along it.
vyn.__ensureClass = function(path) {
    var names = vyn.__split(path, ".");
    var parent = vyn;
    var child;
    var name;
    var i;
    for (i = 0; i < names.length; i++) {
        name = names[i];
        if (name.charAt(0) == "@") {
            name = name.substr(1);
            child = vyn.__peek(parent, name);
            if (child == undefined) {
                child = vyn.__makeInstanceClass(name, parent);
            }
        } else {
            child = vyn.__peek(parent, name);
            if (child == undefined) {
                child = new vyn(name, parent);
            }
        }
        parent[name] = child;
        parent = child;
    }
    return parent;
};

// An instance class is a constructor whose objects carry an instance id; the class object
// itself still takes calls and events like any other.
vyn.__makeInstanceClass = function(name, parent) {
    var classObject = function() {
        vyn.__construct(this, classObject, arguments);
    };
    var prototype = classObject.prototype;
    vyn.__initClass(classObject, name, parent);
    vyn.__adoptClassMembers(classObject);
    classObject.__resolve = vyn.__classResolve;
    classObject.__constructorParameters = [];
    prototype.__class = classObject;
    prototype.__resolve = vyn.__instanceResolve;
    vyn.__adoptClassMembers(prototype);
    if (classObject.__path == "Forms") {
        classObject.__resolve = vyn.__formsResolve;
    }
    return classObject;
};

// A new instance: the constructor arguments are the values of the properties marked "@set"
// and "@getset", in order. The runtime makes the object behind it on "create" with "-1" and
// those values, and answers its id; forms exist already, and their id is their name.
vyn.__construct = function(instance, classObject, args) {
    var names = classObject.__constructorParameters;
    var createArguments = ["-1"];
    var id;
    var i;
    instance.__values = {};
    instance.__listeners = {};
    for (i = 0; i < names.length; i++) {
        instance.__values[names[i]] = args[i];
        createArguments.push(args[i]);
    }
    if (classObject.__path == "Forms") {
        id = String(args[0]);
    } else {
        id = parseInt(String(vyn.__call(vyn.__command(classObject, "create"), createArguments, undefined)), 10);
        if (isNaN(id)) {
            id = -1;
        }
        instance.__values.id = id;
    }
    instance.__id = id;
    instance.__loaded = classObject.__path == "Forms" || id > -1;
    if (instance.__loaded) {
        classObject.__instances[id] = instance;
    }
};

// A property: "ppsv" is a constant; "get" reads through the method "get" + name; "set" writes
// through "set" + name and reading gives back that call's reply; "getset" does both; "@set"
// and "@getset" are also constructor parameters of an instance class.
vyn.__defineProperty = function(classObject, name, type, access, value) {
    var isInstanceClass = classObject.__constructorParameters != undefined;
    var target = isInstanceClass ? classObject.prototype : classObject;
    var reads = access == "get" || access == "getset" || access == "@getset";
    var writes = access == "set" || access == "getset" || access == "@set" || access == "@getset";
    var getter;
    var setter = null;
    if (access == "ppsv") {
        target[name] = vyn.__constant(type, value);
        return;
    }
    if (!reads && !writes) {
        return;
    }
    if (isInstanceClass && (access == "@set" || access == "@getset")) {
        classObject.__constructorParameters.push(name);
    }
    if (reads) {
        getter = function() {
            return this["get" + name]();
        };
    } else {
        getter = function() {
            return this.__values[name];
        };
    }
    if (writes) {
        setter = function(newValue) {
            this.__values[name] = this["set" + name](newValue);
        };
    }
    target.addProperty(name, getter, setter);
};

// The value of a constant as its type says: integers and numbers as numbers (in decimal,
// whatever the leading zeros), booleans as booleans, texts with the runtime's doubled
// backslashes made single.
vyn.__constant = function(type, value) {
    var number;
    if (value == undefined) {
        return undefined;
    }
    if (type == "integer") {
        number = parseInt(value, 10);
        return isNaN(number) ? value : number;
    }
    if (type == "number") {
        number = parseFloat(value);
        return isNaN(number) ? value : number;
    }
    if (type == "boolean") {
        return value == "true";
    }
    if (type == "string") {
        return vyn.__replace(value, "\\\\", "\\");
    }
    return value;
};

// --- forms -----------------------------------------------------------------------------------

// The form list: entries ending in "<{!z!!}>", fields name, type and, for the calling form,
// "thisForm", separated by "<{!z!}>".
vyn.__loadForms = function() {
    var forms = vyn.__peek(vyn, "Forms");
    var reply;
    var entries;
    var fields;
    var form;
    var i;
    if (forms == undefined) {
        return;
    }
    reply = vyn.initforms(vyn.SYNC);
    if (reply == undefined) {
        return;
    }
    entries = vyn.__split(reply, "<{!z!!}>");
    for (i = 0; i < entries.length; i++) {
        if (entries[i] == "") {
            continue;
        }
        fields = vyn.__split(entries[i], "<{!z!}>");
        form = vyn.__peek(forms, fields[0]);
        if (form == undefined || form.__class !== forms) {
            form = new forms(fields[0], fields[1]);
            forms[fields[0]] = form;
        }
        if (fields[2] == "thisForm") {
            forms.thisForm = form;
        }
    }
};

// A member that vyn.Forms does not define may be a form created since: ask for the list
// again; still unknown, it is a command like on any class object.
vyn.__formsResolve = function(name) {
    var form;
    var target;
    if (vyn.__probing || name.substr(0, 2) == "__") {
        return undefined;
    }
    vyn.__loadForms();
    form = vyn.__peek(this, name);
    if (form != undefined) {
        return form;
    }
    target = this;
    return function() {
        return vyn.__call(vyn.__command(target, name), arguments, undefined);
    };
};

// Name=value pairs joined by "&" become global variables.
vyn.__setGlobals = function(text) {
    var pairs;
    var pair;
    var i;
    if (text == undefined) {
        return;
    }
    pairs = vyn.__split(String(text), "&");
    for (i = 0; i < pairs.length; i++) {
        pair = vyn.__splitOnce(pairs[i], "=");
        if (pair[0] != "" && pair[1] != undefined) {
            _global[pair[0]] = pair[1];
        }
    }
};
