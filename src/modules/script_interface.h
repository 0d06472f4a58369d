// The scripting interface that the runtime itself serves, as one declarative list: the methods of
// the built-in modules (arguments, how they are read, what a method answers and with too few
// arguments) and the events the runtime raises in movies (handler call, record, who receives
// them). The modules build their method tables from it, the event texts are built from it, and
// the API reference and its machine-readable form are generated from it, so none of them can say
// something the others do not.
//
// Portable and constant: plain tables that the Win32 modules, the portable bridge and the native
// tools read alike. A module's row order is the order of the reference; names are written exactly
// as the movie calls them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace vyn::api {

// A read-only view of a constant table.
template <class T>
class Rows {
public:
    constexpr Rows() = default;
    template <size_t N>
    constexpr Rows(const T (&rows)[N]) : data_(rows), size_(N) {}
    constexpr const T* begin() const { return data_; }
    constexpr const T* end() const { return data_ + size_; }
    constexpr size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr const T& operator[](size_t i) const { return data_[i]; }

private:
    const T* data_ = nullptr;
    size_t size_ = 0;
};

// How a method reads an argument, or what an event value holds.
enum class ValueKind : uint8_t {
    Text,     // any text, used as given
    Integer,  // a base-10 integer with the C library's wcstol rules: no digits read as 0
    Boolean,  // the exact text "true" (or "false", where the row says so); any other text is neither
    List,     // a list value: quoted texts in "[" and "]"
    Any,      // accepted and ignored
};

// What a method answers, in the movie's value notation.
enum class ResultKind : uint8_t {
    None,       // always the empty text
    Boolean,    // "true" or "false"
    String,     // a text in double quotes, a double quote inside it written "@q@"
    PlainText,  // a text without quotes, not in the value notation: take the reply as it is
    List,       // a list of quoted texts in "[" and "]"
};

struct Argument {
    const wchar_t* name;
    ValueKind kind;
    // An optional argument may be left out, and so may every one after it.
    bool optional;
    // What leaving an optional argument out means; null when nothing is to be said.
    const wchar_t* whenOmitted;
    const wchar_t* text;
};

struct Method {
    const wchar_t* name;
    Rows<Argument> arguments;
    ResultKind result;
    // What the answer holds, in a few words; null for ResultKind::None.
    const wchar_t* resultText;
    // The answer when the method gets fewer arguments than it needs: it then does nothing else.
    const wchar_t* fallback;
    // One line: what the method does.
    const wchar_t* text;
    // The answer is the plain text of a secure variable: a trace never shows it.
    bool secretResult = false;
};

// When the runtime registers a built-in module.
enum class Registration : uint8_t { Always, KioskMode, ScreensaverMode };

struct Module {
    const wchar_t* name;       // the full dotted name, "vyn.Application.Timer"
    const wchar_t* classPath;  // the class of the descriptor that stands for it, "Application.Timer"
    Registration registered;
    const wchar_t* text;
    Rows<Method> methods;
};

// The arguments a method needs: the arguments before its first optional one.
constexpr size_t argumentsNeeded(const Method& method) {
    size_t needed = 0;
    while (needed < method.arguments.size() && !method.arguments[needed].optional) ++needed;
    return needed;
}

// ----- Events --------------------------------------------------------------------------------

// One argument of an event's handler call.
struct HandlerArgument {
    const wchar_t* name;
    ValueKind kind;
    // The text the argument always has; null when it carries a value of the moment.
    const wchar_t* constant;
    // The record field that carries the same value; null when the record has none.
    const wchar_t* field;
    const wchar_t* text;
};

// One parameter of an event record.
struct RecordField {
    const wchar_t* name;
    ValueKind kind;
    const wchar_t* constant;  // the text it always has; null when it carries a value of the moment
    const wchar_t* text;
};

// Which of the two calls of an event comes first.
enum class EventOrder : uint8_t { HandlerThenRecord, RecordThenHandler };

// Which form's movie hears the event.
enum class EventTarget : uint8_t {
    TheForm,       // the form it happened to
    EveryForm,     // every open form, each its own call
    MainForm,      // the main form (id 0)
    StartingForm,  // the form whose movie started it (nothing once that form is gone)
};

struct Event {
    // The event name, the record's first field. A numbered event appends a number that the movie
    // chose (the timer id) to both its name and its handler: Timer3, onAppTimer3.
    const wchar_t* type;
    const wchar_t* handler;  // "on" + the event name
    bool numbered;
    const wchar_t* recordClass;  // the record's second field
    // The handler call: its arguments, joined by the delimiter into the argument text.
    Rows<HandlerArgument> handlerArguments;
    const wchar_t* delimiter;
    // The record's parameters, in order.
    Rows<RecordField> recordFields;
    EventOrder order;
    EventTarget target;
    // One line: when the event is raised.
    const wchar_t* raisedWhen;
    // A keyed event appends the key of the menu item that was chosen to both its name and its
    // handler: the item "&Save As..." raises MenuClick_Save_As___ and calls onMenuClick_Save_As___.
    // Its record comes first; the handler call follows only while the menu's mode is "function"
    // (mode "variable" sets the movie variable "menu_" + key to "true" instead, mode "frame" goes to
    // the frame label key).
    bool keyed = false;
};

// ----- The methods ---------------------------------------------------------------------------

namespace rows {

using K = ValueKind;
using R = ResultKind;

// vyn.Application ------------------------------------------------------------------------------

inline constexpr Argument kExit[] = {
    {L"ask", K::Text, true, L"the application ends without a question", L"exactly \"ask\" to ask the user first"},
    {L"message", K::Text, true, L"the application ends without a question",
     L"the question, in a box titled \"Information\" with OK and Cancel"},
};
inline constexpr Argument kCode[] = {{L"code", K::Integer, false, nullptr, L"the process's exit code"}};
inline constexpr Argument kModalResult[] = {
    {L"result", K::Text, false, nullptr, L"the text that the modal display of the form hands back"}};
inline constexpr Argument kTitle[] = {{L"title", K::Text, false, nullptr, L"the new title"}};
inline constexpr Argument kTrayFlag[] = {
    {L"toTray", K::Boolean, false, nullptr, L"exactly \"true\" to minimise into the tray; any other text not"}};
inline constexpr Argument kShake[] = {{L"count", K::Text, false, nullptr, L"how often the window shakes"}};
inline constexpr Argument kFullScreen[] = {
    {L"on", K::Boolean, false, nullptr, L"exactly \"true\" or \"false\"; any other text changes nothing"}};
inline constexpr Argument kCreateForm[] = {
    {L"name", K::Text, false, nullptr, L"the new form's name, which no open form may have"},
    {L"style", K::Text, false, nullptr,
     L"standard, sizeablestandard, tool, sizeabletool, dialog, noborder or transparent; any other text is standard"},
    {L"movie", K::Text, false, nullptr, L"the path of an ordinary SWF movie file"},
    {L"x", K::Integer, false, nullptr, L"left edge in pixels"},
    {L"y", K::Integer, false, nullptr, L"top edge in pixels"},
    {L"width", K::Integer, false, nullptr, L"width in pixels"},
    {L"height", K::Integer, false, nullptr, L"height in pixels"},
};
inline constexpr Argument kIndex[] = {
    {L"index", K::Integer, true, L"the answer is \"\"", L"1 for the first argument after the program"}};
inline constexpr Argument kVariableName[] = {{L"name", K::Text, false, nullptr, L"the variable's name"}};
inline constexpr Argument kSetEnvironment[] = {
    {L"name", K::Text, false, nullptr, L"the variable's name"},
    {L"value", K::Text, false, nullptr, L"its new value"},
};
inline constexpr Argument kMilliseconds[] = {
    {L"milliseconds", K::Integer, false, nullptr, L"how long; zero or a negative count does not wait"}};
inline constexpr Argument kSay[] = {{L"text", K::Text, false, nullptr, L"what to say"}};
inline constexpr Argument kPrint[] = {
    {L"text", K::Text, false, nullptr, L"the text; a carriage return starts a new line"},
    {L"showDialog", K::Boolean, false, nullptr,
     L"exactly \"true\" to choose a printer in the print dialog; otherwise the default printer"},
};
inline constexpr Argument kAnything[] = {{L"anything", K::Any, true, nullptr, L"ignored"}};

inline constexpr Method kApplication[] = {
    // Leaving the application
    {L"exit", kExit, R::None, nullptr, L"",
     L"ends the application; with \"ask\" and a message it asks first, and Cancel keeps it running"},
    {L"exitWithCode", kCode, R::None, nullptr, L"", L"ends the application with that exit code"},
    {L"exitWithModalResult", kModalResult, R::None, nullptr, L"",
     L"keeps the result and hides the calling form; a form shown modally ends its modal display and hands the "
     L"result back"},
    {L"enableExitHandler",
     {},
     R::None,
     nullptr,
     L"",
     L"closing the calling form raises AppExit and FormClose instead of closing it"},
    // The windows
    {L"settitle", kTitle, R::None, nullptr, L"",
     L"the application's title, shown as the main form's caption and naming print jobs"},
    {L"gettitle",
     {},
     R::String,
     L"the title: the project's, or the one settitle gave last",
     L"",
     L"the application's title, which the property Application.title reads"},
    {L"bringToFront", {}, R::None, nullptr, L"", L"the main form becomes a topmost window"},
    {L"sendToBack", {}, R::None, nullptr, L"", L"the main form stops being a topmost window"},
    {L"maximize", {}, R::None, nullptr, L"", L"maximises the calling form"},
    {L"minimize",
     {},
     R::None,
     nullptr,
     L"",
     L"minimises the calling form (into the tray when minimizeToTray is on); AppMinimize reaches the main form"},
    {L"restore", {}, R::None, nullptr, L"", L"restores every open form; AppRestore reaches the main form"},
    {L"minimizeToTray", kTrayFlag, R::None, nullptr, L"", L"whether minimising hides the main form in the tray"},
    {L"shake", kShake, R::None, nullptr, L"", L"shakes the main form"},
    {L"switchFullScreen", kFullScreen, R::None, nullptr, L"",
     L"the main form fills the screen as a borderless topmost window, or goes back to its own style and place; "
     L"asking for the mode it is in changes nothing"},
    {L"getisMinimized",
     {},
     R::Boolean,
     L"whether the main form is minimised; nothing without a main form",
     L"",
     L"tells whether the main form is minimised"},
    {L"createForm", kCreateForm, R::Boolean, L"whether the form was made", L"false",
     L"opens a new form; it fails for a name a form already has and for a movie file that cannot be read"},
    {L"getFormNames",
     {},
     R::List,
     L"the names in the order the forms were made; a name with \"|\" in it counts as two",
     L"",
     L"lists the names of the open forms"},
    // The process: command line, environment, executable
    {L"getCMDParams", kIndex, R::String, L"the argument; \"\" for index 0 (the program) and past the last one", L"",
     L"one argument of the command line, split as Windows splits command lines"},
    {L"getEnvVar", kVariableName, R::String,
     L"the value; nothing (not even quotes) when the variable is not set or is set to the empty text", L"",
     L"reads an environment variable of the process, however long"},
    {L"setEnvVar", kSetEnvironment, R::None, nullptr, L"", L"sets an environment variable of the process"},
    {L"getpath", {}, R::PlainText, L"the full path, file name included", L"", L"the running program's full path"},
    {L"getpathUnicode", {}, R::PlainText, L"the full path, file name included", L"", L"the same as getpath"},
    {L"getfilename", {}, R::PlainText, L"the part after the last backslash", L"", L"the running program's file name"},
    {L"getfilenameUnicode", {}, R::PlainText, L"the part after the last backslash", L"", L"the same as getfilename"},
    // The project's variables
    {L"getGlobalVar", kVariableName, R::String,
     L"the value, or \"vyn_notfound\" when the project has none of that name", L"\"vyn_notfound\"",
     L"a global variable of the project"},
    {L"getSecureVar", kVariableName, R::String,
     L"the value, or \"vyn_notfound\" when the project has none of that name", L"\"vyn_notfound\"",
     L"a secure variable of the project, kept enciphered until it is asked for", true},
    // Waiting, speech and printing
    {L"delay", kMilliseconds, R::None, nullptr, L"",
     L"waits that long, with every window of the application frozen meanwhile"},
    {L"say", kSay, R::None, nullptr, L"",
     L"speaks the text and waits until it has been spoken; nothing when the system has no voice"},
    {L"printVar", kPrint, R::None, nullptr, L"",
     L"prints the text on one page in a fixed-pitch font; lines below the end of the page are lost"},
    // Kept for movies that call them
    {L"bArray", {}, R::None, nullptr, L"", L"does nothing"},
    {L"deleteForm", kAnything, R::None, nullptr, L"", L"does nothing"},
    {L"doEvents", kAnything, R::None, nullptr, L"", L"does nothing"},
    {L"getfilenameUnix", kAnything, R::None, nullptr, L"", L"does nothing"},
    {L"getpathUnix", kAnything, R::None, nullptr, L"", L"does nothing"},
    {L"showTips", kAnything, R::None, nullptr, L"", L"does nothing"},
    {L"textAreaEnhance", kAnything, R::None, nullptr, L"", L"does nothing"},
};

// vyn.Application.Timer ------------------------------------------------------------------------

inline constexpr Argument kTimerStart[] = {
    {L"id", K::Integer, false, nullptr, L"the timer's number, chosen by the movie; it names the timer event"},
    {L"interval", K::Integer, false, nullptr,
     L"milliseconds between ticks; an interval the system does not support gives a timer that never ticks"},
    {L"repeat", K::Boolean, false, nullptr, L"exactly \"false\" for a single tick; any other text repeats"},
};
inline constexpr Argument kTimerId[] = {{L"id", K::Integer, false, nullptr, L"the timer's number"}};

inline constexpr Method kTimer[] = {
    {L"start", kTimerStart, R::None, nullptr, L"",
     L"starts a timer for the calling form; a timer of the same id is replaced, and the count begins again at 0"},
    {L"stop", kTimerId, R::None, nullptr, L"", L"stops that timer, which keeps its count; nothing when there is none"},
    {L"stopAll", {}, R::None, nullptr, L"", L"stops every timer"},
};

// vyn.Application.Kiosk ---------------------------------------------------------------------------

inline constexpr Method kKiosk[] = {
    // Keys: blocked for every program until enabled again (the key combinations themselves are
    // the locking library's; the guide says what Windows lets a program block).
    {L"disableAltEsc", {}, R::None, nullptr, L"", L"blocks Alt+Esc while the application's window is in front"},
    {L"disableAltF4", {}, R::None, nullptr, L"", L"blocks Alt+F4"},
    {L"disableAltTab", {}, R::None, nullptr, L"", L"blocks Alt+Tab (and Alt+Shift+Tab)"},
    {L"disableAppKey", {}, R::None, nullptr, L"", L"blocks the Applications (context menu) key"},
    {L"disableCtrlAltDel", {}, R::None, nullptr, L"",
     L"blocks Ctrl+Alt+Del only while a replacement login screen is installed, which current Windows never has"},
    {L"disableCtrlEsc", {}, R::None, nullptr, L"", L"blocks Ctrl+Esc (and Ctrl+Shift+Esc)"},
    {L"disableRMouseButton", {}, R::None, nullptr, L"", L"blocks the right mouse button"},
    {L"disableWinKey", {}, R::None, nullptr, L"", L"blocks both Windows keys"},
    {L"enableAltEsc", {}, R::None, nullptr, L"", L"lets Alt+Esc through again"},
    {L"enableAltF4", {}, R::None, nullptr, L"", L"lets Alt+F4 through again"},
    {L"enableAltTab", {}, R::None, nullptr, L"", L"lets Alt+Tab through again"},
    {L"enableAppKey", {}, R::None, nullptr, L"", L"lets the Applications key through again"},
    {L"enableCtrlAltDel", {}, R::None, nullptr, L"", L"the counterpart of disableCtrlAltDel, with the same condition"},
    {L"enableCtrlEsc", {}, R::None, nullptr, L"", L"lets Ctrl+Esc through again"},
    {L"enableRMouseButton", {}, R::None, nullptr, L"", L"lets the right mouse button through again"},
    {L"enableWinKey", {}, R::None, nullptr, L"", L"lets the Windows keys through again"},
    // Desktop elements: hidden until shown again, and shown again when the application ends.
    {L"disableWindowsDesktop", {}, R::None, nullptr, L"", L"hides the desktop and its icons"},
    {L"disableWindowsStartButton", {}, R::None, nullptr, L"", L"hides the start button"},
    {L"disableWindowsTaskbar", {}, R::None, nullptr, L"", L"hides the taskbar, on every screen"},
    {L"enableWindowsDesktop", {}, R::None, nullptr, L"", L"shows the desktop again"},
    {L"enableWindowsStartButton", {}, R::None, nullptr, L"", L"shows the start button again"},
    {L"enableWindowsTaskbar", {}, R::None, nullptr, L"", L"shows the taskbar again"},
    // The login screen: current Windows has no replaceable one, so these change nothing there.
    {L"installLoginScreen", {}, R::None, nullptr, L"",
     L"installs a replacement login screen where the system still allows one, unless one is installed"},
    {L"uninstallLoginScreen", {}, R::None, nullptr, L"", L"removes an installed replacement login screen"},
};

// vyn.Application.Library ----------------------------------------------------------------------

inline constexpr Argument kEmbeddedName[] = {
    {L"name", K::Text, false, nullptr, L"the embedded file's name, compared exactly"}};
inline constexpr Argument kExtractToFile[] = {
    {L"name", K::Text, false, nullptr, L"the embedded file's name, compared exactly"},
    {L"path", K::Text, false, nullptr, L"the file to write; its folder must exist"},
};
inline constexpr Argument kDirectory[] = {{L"directory", K::Text, false, nullptr, L"an existing folder"}};
inline constexpr Argument kExtractToExecPath[] = {
    {L"name", K::Text, false, nullptr, L"the embedded file's name, compared exactly"},
    {L"fileName", K::Text, false, nullptr,
     L"the name to write it under in the current directory: a plain file name; one with a folder, a drive, "
     L"\"..\" or a device name (NUL, CON, COM1, ...) writes nothing"},
};

inline constexpr Method kLibrary[] = {
    {L"extractToFile", kExtractToFile, R::None, nullptr, L"", L"writes one embedded file to a path"},
    {L"extractToVar", kEmbeddedName, R::String,
     L"the file's text up to its first zero byte; \"\" for a name that is not embedded", L"",
     L"one embedded file as text"},
    {L"extractAllToDir", kDirectory, R::None, nullptr, L"", L"writes every embedded file into the folder"},
    {L"extractAllToExecPath",
     {},
     R::None,
     nullptr,
     L"",
     L"writes every embedded file into the current directory (not necessarily the program's folder)"},
    {L"extractToExecPath", kExtractToExecPath, R::None, nullptr, L"",
     L"writes one embedded file into the current directory under the given name"},
};

// vyn.Application.Screensaver --------------------------------------------------------------------

inline constexpr Argument kExitsOnMouse[] = {
    {L"exits", K::Boolean, false, nullptr, L"exactly \"true\" to switch it on; any other text switches it off"}};

inline constexpr Method kScreensaver[] = {
    {L"mouseMoveExits", kExitsOnMouse, R::None, nullptr, L"",
     L"whether moving the mouse ends the screensaver, for the calling form"},
    {L"keyPressExits", kExitsOnMouse, R::None, nullptr, L"",
     L"whether pressing a key ends the screensaver, for the calling form"},
};

}  // namespace rows

// The built-in modules, in the order the runtime registers them.
inline constexpr Module kModules[] = {
    {L"vyn.Application", L"Application", Registration::Always,
     L"the application and its windows, the command line, the environment, the project's variables, speech and "
     L"printing",
     rows::kApplication},
    {L"vyn.Application.Kiosk", L"Application.Kiosk", Registration::KioskMode,
     L"a kiosk application's lock: key combinations blocked and desktop elements hidden, through the locking "
     L"library",
     rows::kKiosk},
    {L"vyn.Application.Library", L"Application.Library", Registration::Always,
     L"the files embedded in the package: written to disk or read as text", rows::kLibrary},
    {L"vyn.Application.Screensaver", L"Application.Screensaver", Registration::ScreensaverMode,
     L"how a screensaver ends", rows::kScreensaver},
    {L"vyn.Application.Timer", L"Application.Timer", Registration::Always,
     L"numbered timers whose ticks raise the timer event in the movie that started them", rows::kTimer},
};

// ----- The events ----------------------------------------------------------------------------

namespace rows {

inline constexpr HandlerArgument kSizeArguments[] = {
    {L"formName", K::Text, nullptr, L"formname", L"the form's name"},
    {L"clientWidth", K::Integer, nullptr, L"clientWidth", L"width of the client area"},
    {L"clientHeight", K::Integer, nullptr, L"clientHeight", L"height of the client area"},
    {L"width", K::Integer, nullptr, L"width", L"width of the window"},
    {L"height", K::Integer, nullptr, L"height", L"height of the window"},
};
inline constexpr RecordField kSizeFields[] = {
    {L"formname", K::Text, nullptr, L"the form's name"},
    {L"clientWidth", K::Integer, nullptr, L"width of the client area"},
    {L"clientHeight", K::Integer, nullptr, L"height of the client area"},
    {L"width", K::Integer, nullptr, L"width of the window"},
    {L"height", K::Integer, nullptr, L"height of the window"},
};
inline constexpr HandlerArgument kRepositionArguments[] = {
    {L"formName", K::Text, nullptr, L"formname", L"the form's name"},
    {L"x", K::Integer, nullptr, L"x", L"left edge of the window on the screen"},
    {L"y", K::Integer, nullptr, L"y", L"top edge of the window on the screen"},
};
inline constexpr RecordField kRepositionFields[] = {
    {L"formname", K::Text, nullptr, L"the form's name"},
    {L"x", K::Integer, nullptr, L"left edge of the window on the screen"},
    {L"y", K::Integer, nullptr, L"top edge of the window on the screen"},
};
inline constexpr HandlerArgument kFormFocusArguments[] = {
    {L"formName", K::Text, nullptr, nullptr, L"the form's name"},
    {L"gained", K::Boolean, nullptr, L"status", L"\"true\" when the form gained the focus, \"false\" when it lost it"},
};
inline constexpr RecordField kStatusFields[] = {
    {L"status", K::Boolean, nullptr, L"\"true\" or \"false\""},
};
inline constexpr HandlerArgument kActiveArguments[] = {
    {L"active", K::Boolean, nullptr, L"status", L"\"true\" when the application became active, \"false\" otherwise"},
};
inline constexpr HandlerArgument kTrueArgument[] = {
    {L"status", K::Boolean, L"true", L"status", L"always \"true\""},
};
inline constexpr HandlerArgument kEmptyArgument[] = {
    {L"empty", K::Text, L"", nullptr, L"always the empty text"},
};
inline constexpr RecordField kStatusTrueFields[] = {
    {L"status", K::Boolean, L"true", L"always \"true\""},
};
inline constexpr HandlerArgument kEdgeArguments[] = {
    {L"first", K::Integer, L"0", nullptr, L"always 0"},
    {L"second", K::Integer, L"1", nullptr, L"always 1"},
};
inline constexpr HandlerArgument kDropArguments[] = {
    {L"files", K::Text, nullptr, nullptr, L"the dropped files' full paths joined by \"|\", as one text"},
};
inline constexpr RecordField kDropFields[] = {
    {L"files", K::List, nullptr, L"the dropped files' full paths, their backslashes doubled"},
};
inline constexpr HandlerArgument kTimerArguments[] = {
    {L"count", K::Integer, nullptr, L"count", L"the ticks before this one: 0, 1, 2, ..."},
};
inline constexpr RecordField kTimerFields[] = {
    {L"count", K::Integer, nullptr, L"the ticks before this one: 0, 1, 2, ..."},
};

}  // namespace rows

// The events the runtime raises. Each arrives as two calls into the movie: the handler call and
// the record call to "vyn.__dispatchEvent".
inline constexpr Event kEvents[] = {
    {L"FormChangeFocus", L"onFormChangeFocus", false, L"Application", rows::kFormFocusArguments, L",",
     rows::kStatusFields, EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"the form window or its player gains or loses the keyboard focus (not when it only moves between the two)"},
    {L"AppChangeFocus", L"onAppChangeFocus", false, L"Application", rows::kActiveArguments, L"", rows::kStatusFields,
     EventOrder::HandlerThenRecord, EventTarget::EveryForm, L"the application is activated or deactivated"},
    {L"FormMaximize", L"onFormMaximize", false, L"Application", rows::kSizeArguments, L",", rows::kSizeFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"the window is maximised (title bar, system menu, vyn.Application.maximize)"},
    {L"FormMinimize", L"onFormMinimize", false, L"Application", rows::kSizeArguments, L",", rows::kSizeFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm, L"the window is minimised"},
    {L"FormRestore", L"onFormRestore", false, L"Application", rows::kSizeArguments, L",", rows::kSizeFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm, L"the window is restored or given a new size"},
    {L"FormResize", L"onFormResize", false, L"Application", rows::kSizeArguments, L",", rows::kSizeFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"the window's size changed (not for a size corrected to the form's size limits)"},
    {L"FormReposition", L"onFormReposition", false, L"Application", rows::kRepositionArguments, L",",
     rows::kRepositionFields, EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"the window moves or is being sized"},
    {L"AppMinimize", L"onAppMinimize", false, L"Application", rows::kTrueArgument, L"@", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::MainForm,
     L"right after FormMinimize of the main form, when a form is minimised through its button, and when the main "
     L"form is hidden in the tray"},
    {L"AppRestore", L"onAppRestore", false, L"Application", rows::kTrueArgument, L"", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::MainForm, L"right after FormRestore of the main form"},
    {L"AppExit", L"onAppExit", false, L"Application", rows::kTrueArgument, L"@{}@", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::MainForm,
     L"the user closes the main form, or presses Alt+F4, while the exit handler is enabled"},
    {L"FormClose", L"onFormClose", false, L"Application", rows::kTrueArgument, L"@{}@", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"the user closes a form while the exit handler is enabled (the form stays open)"},
    {L"LeftHit", L"onLeftHit", false, L"Application", rows::kEdgeArguments, L"|", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"at every position change while the window touches the left edge of the work area"},
    {L"TopHit", L"onTopHit", false, L"Application", rows::kEdgeArguments, L"|", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"at every position change while the window touches the top edge of the work area"},
    {L"RightHit", L"onRightHit", false, L"Application", rows::kEdgeArguments, L"|", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"at every position change while the window touches the right edge of the work area"},
    {L"BottomHit", L"onBottomHit", false, L"Application", rows::kEdgeArguments, L"|", rows::kStatusTrueFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"at every position change while the window touches the bottom edge of the work area"},
    {L"DragDrop", L"onDragDrop", false, L"Application", rows::kDropArguments, L"@:@{}@", rows::kDropFields,
     EventOrder::HandlerThenRecord, EventTarget::TheForm,
     L"files are dropped on a form that accepts them (enableFileDrop)"},
    {L"SplashClosed", L"onSplashClosed", false, L"Application", rows::kEmptyArgument, L":@:{}@:@{}",
     rows::kStatusTrueFields, EventOrder::HandlerThenRecord, EventTarget::MainForm,
     L"the splash window has closed; the main form's movie hears it once, right after its handshake "
     L"(vyn.initforms for a movie older than Flash 9, vyn.flash9ready for a newer one)"},
    {L"Timer", L"onAppTimer", true, L"Application.Timer", rows::kTimerArguments, L"@~~@}{~@~@}{~", rows::kTimerFields,
     EventOrder::HandlerThenRecord, EventTarget::StartingForm, L"a timer of vyn.Application.Timer ticks"},
    {L"MenuClick_", L"onMenuClick_", false, L"Menu.Main", rows::kTrueArgument, L"", rows::kStatusTrueFields,
     EventOrder::RecordThenHandler, EventTarget::TheForm, L"an item of the form's menu bar is chosen", true},
    {L"ContextMenuClick_", L"onContextMenuClick_", false, L"Menu.Context", rows::kTrueArgument, L"",
     rows::kStatusTrueFields, EventOrder::RecordThenHandler, EventTarget::MainForm,
     L"an item of the application's context menu (the right button released over a player) is chosen", true},
    {L"TrayMenuClick_", L"onTrayMenuClick_", false, L"Menu.Tray", rows::kTrueArgument, L"", rows::kStatusTrueFields,
     EventOrder::RecordThenHandler, EventTarget::MainForm, L"an item of the tray icon's menu is chosen", true},
};

// ----- Lookups -------------------------------------------------------------------------------

namespace detail {
constexpr bool same(const wchar_t* a, const wchar_t* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}
}  // namespace detail

// Where a row of that name is, or the table's size when there is none.
template <class Row>
constexpr size_t indexOf(const Rows<Row>& rows, const wchar_t* name) {
    size_t i = 0;
    while (i < rows.size() && !detail::same(rows[i].name, name)) ++i;
    return i;
}
constexpr size_t eventIndex(const wchar_t* type) {
    size_t i = 0;
    while (i < std::size(kEvents) && !detail::same(kEvents[i].type, type)) ++i;
    return i;
}

// The module of that name, or null.
inline const Module* findModule(const wchar_t* name) {
    const size_t i = indexOf(Rows<Module>(kModules), name);
    return i < std::size(kModules) ? &kModules[i] : nullptr;
}

// The method of that module, or null.
inline const Method* findMethod(const Module& module, const wchar_t* name) {
    const size_t i = indexOf(module.methods, name);
    return i < module.methods.size() ? &module.methods[i] : nullptr;
}

// The event of that name (for a numbered event, its name without the number), or null.
inline const Event* findEvent(const wchar_t* type) {
    const size_t i = eventIndex(type);
    return i < std::size(kEvents) ? &kEvents[i] : nullptr;
}

// The module of that name; a name that is not in the list does not compile where a constant is
// needed.
constexpr const Module& module(const wchar_t* name) {
    return indexOf(Rows<Module>(kModules), name) < std::size(kModules) ? kModules[indexOf(Rows<Module>(kModules), name)]
                                                                       : throw "a module that is not in the list";
}

// The event of that name; a name that is not in the list does not compile where a constant is
// needed, so that code raising an event cannot name one the list lacks.
constexpr const Event& event(const wchar_t* type) {
    return eventIndex(type) < std::size(kEvents) ? kEvents[eventIndex(type)] : throw "an event that is not in the list";
}

}  // namespace vyn::api
