// The operations of a form, one line each, in the order of the form interface's table of virtual
// functions: slot, result, name, parameters, and the parameter names as an argument list.
//
// This list is the one place where the operations are written. form_interface.h turns it into the
// declaration of FormInterface; the runtime's form and the test doubles expand it the same way, so
// a change here reaches every implementation at once. Include it only with VYN_FORM_OPERATION
// defined; it undefines the macro at its end.
//
// Extension libraries call these operations by their position (the slot), so the list is a binary
// contract: never insert, remove or reorder a line, and never change a signature. Several slots are
// second entries of an operation or keep a place without an effect (reserved25 and the like); they
// stay for the same reason. Slot 0 is the virtual destructor.
//
// Texts are UTF-16 (wchar_t is 16 bits on Windows on every architecture). Numbers given as text are
// read as base-10 integers with the rules of wcstol. A boolean argument is one byte, non-zero
// meaning true.

#ifndef VYN_FORM_OPERATION
#error "define VYN_FORM_OPERATION(slot, result, name, parameters, arguments) before including form_operations.h"
#endif

// clang-format off
VYN_FORM_OPERATION(  1, int,            getId,                     (), ())
VYN_FORM_OPERATION(  2, HWND,           getWindow,                 (), ())
VYN_FORM_OPERATION(  3, HINSTANCE,      getInstance,               (), ())
VYN_FORM_OPERATION(  4, HWND,           getPlayerWindow,           (), ())
VYN_FORM_OPERATION(  5, bool,           isTopmost,                 (), ())
VYN_FORM_OPERATION(  6, const wchar_t*, getDefinedTitle,           (), ())
VYN_FORM_OPERATION(  7, void, setShapeFromFileAt,
                   (const std::wstring& path, int x, int y),
                   (path, x, y))
VYN_FORM_OPERATION(  8, void, callMovieFunction,
                   (const std::wstring& name, const std::wstring& argumentText, const std::wstring& delimiter),
                   (name, argumentText, delimiter))
VYN_FORM_OPERATION(  9, void, callMovieFunction2,
                   (const std::wstring& name, const std::wstring& argumentText, const std::wstring& delimiter),
                   (name, argumentText, delimiter))
VYN_FORM_OPERATION( 10, void, setSizeLimits,
                   (const std::wstring& maxWidth, const std::wstring& maxHeight, const std::wstring& minWidth,
                    const std::wstring& minHeight),
                   (maxWidth, maxHeight, minWidth, minHeight))
VYN_FORM_OPERATION( 11, void,           disableFileDrop,           (), ())
VYN_FORM_OPERATION( 12, void,           enableFileDrop,            (), ())
VYN_FORM_OPERATION( 13, void,           gotoFrame,                 (const std::wstring& frame), (frame))
VYN_FORM_OPERATION( 14, void,           gotoLabel,                 (const std::wstring& label), (label))
VYN_FORM_OPERATION( 15, void,           hide,                      (), ())
VYN_FORM_OPERATION( 16, void,           clearShape,                (), ())
VYN_FORM_OPERATION( 17, void,           setTitleBarHidden,         (const std::wstring& hidden), (hidden))
VYN_FORM_OPERATION( 18, void,           maximize,                  (), ())
VYN_FORM_OPERATION( 19, void,           minimize,                  (), ())
VYN_FORM_OPERATION( 20, void,           restore,                   (), ())
VYN_FORM_OPERATION( 21, void,           focus,                     (), ())
VYN_FORM_OPERATION( 22, void,           setStatusText,             (const std::wstring& text), (text))
VYN_FORM_OPERATION( 23, void,           shake,                     (const std::wstring& count), (count))
VYN_FORM_OPERATION( 24, void,           show,                      (), ())
VYN_FORM_OPERATION( 25, void,           reserved25,                (const std::wstring& text), (text))
VYN_FORM_OPERATION( 26, void,           reserved26,                (const std::wstring& text), (text))
VYN_FORM_OPERATION( 27, void,           setShapeFromFile,          (const std::wstring& path), (path))
VYN_FORM_OPERATION( 28, std::wstring,   showModal,                 (), ())
VYN_FORM_OPERATION( 29, void,           showStatusBar,             (), ())
VYN_FORM_OPERATION( 30, void,           beginWindowDrag,           (), ())
VYN_FORM_OPERATION( 31, void,           endWindowDrag,             (), ())
VYN_FORM_OPERATION( 32, void,           hideStatusBar,             (), ())
VYN_FORM_OPERATION( 33, int,            getAlpha,                  (), ())
VYN_FORM_OPERATION( 34, void,           setAlpha,                  (const std::wstring& alpha), (alpha))
VYN_FORM_OPERATION( 35, void,           setBaseURL,                (const std::wstring& url), (url))
VYN_FORM_OPERATION( 36, void,           setBGColor,                (const std::wstring& colour), (colour))
VYN_FORM_OPERATION( 37, int,            getHeight,                 (), ())
VYN_FORM_OPERATION( 38, void,           setHeight,                 (const std::wstring& height), (height))
VYN_FORM_OPERATION( 39, bool,           reserved39,                (), ())
VYN_FORM_OPERATION( 40, void,           setTitle,                  (const std::wstring& title), (title))
VYN_FORM_OPERATION( 41, void,           setTitle2,                 (const std::wstring& title), (title))
VYN_FORM_OPERATION( 42, std::wstring,   getTitle,                  (), ())
VYN_FORM_OPERATION( 43, bool,           isVisible,                 (), ())
VYN_FORM_OPERATION( 44, void,           setVisible,                (const std::wstring& visible), (visible))
VYN_FORM_OPERATION( 45, int,            getWidth,                  (), ())
VYN_FORM_OPERATION( 46, void,           setWidth,                  (const std::wstring& width), (width))
VYN_FORM_OPERATION( 47, std::wstring,   getWindowState,            (), ())
VYN_FORM_OPERATION( 48, int,            getX,                      (), ())
VYN_FORM_OPERATION( 49, void,           setX,                      (const std::wstring& x), (x))
VYN_FORM_OPERATION( 50, int,            getY,                      (), ())
VYN_FORM_OPERATION( 51, void,           setY,                      (const std::wstring& y), (y))
VYN_FORM_OPERATION( 52, void,           setMaximizeButton,         (bool enabled), (enabled))
VYN_FORM_OPERATION( 53, void,           setMinimizeButton,         (bool enabled), (enabled))
VYN_FORM_OPERATION( 54, void,           setSystemMenu,             (bool enabled), (enabled))
VYN_FORM_OPERATION( 55, void,           close,                     (), ())
VYN_FORM_OPERATION( 56, void,           setBorderStyle,            (const std::wstring& style), (style))
VYN_FORM_OPERATION( 57, void,           reserved57,                (const std::wstring& text), (text))
VYN_FORM_OPERATION( 58, void,           setMouseMode,              (const std::wstring& mode), (mode))
VYN_FORM_OPERATION( 59, void,           reserved59,                (const std::wstring& mode), (mode))
VYN_FORM_OPERATION( 60, void,           reserved60,                (const std::wstring& mode), (mode))
VYN_FORM_OPERATION( 61, void, setVariable,
                   (const std::wstring& name, const std::wstring& value),
                   (name, value))
VYN_FORM_OPERATION( 62, bool,           setScaleMode,              (int mode), (mode))
VYN_FORM_OPERATION( 63, bool,           setAlignMode,              (int mode), (mode))
VYN_FORM_OPERATION( 64, std::wstring,   getVariable,               (const std::wstring& name), (name))
VYN_FORM_OPERATION( 65, bool,           loadMovie,                 (int layer, const std::wstring& url), (layer, url))
VYN_FORM_OPERATION( 66, bool,           setBase,                   (const std::wstring& url), (url))
VYN_FORM_OPERATION( 67, bool, setVariableChecked,
                   (const std::wstring& name, const std::wstring& value),
                   (name, value))
VYN_FORM_OPERATION( 68, void,           enableExitHandler,         (), ())
VYN_FORM_OPERATION( 69, void,           addMenuSeparator,          (const std::wstring& menu), (menu))
VYN_FORM_OPERATION( 70, void,           addMenu,                   (const std::wstring& menu), (menu))
VYN_FORM_OPERATION( 71, void, addMenuItem,
                   (const std::wstring& menu, const std::wstring& item),
                   (menu, item))
VYN_FORM_OPERATION( 72, void, setMenuItemChecked,
                   (const std::wstring& menu, const std::wstring& item, bool checked),
                   (menu, item, checked))
VYN_FORM_OPERATION( 73, void, setMenuItemEnabled,
                   (const std::wstring& menu, const std::wstring& item, bool enabled),
                   (menu, item, enabled))
VYN_FORM_OPERATION( 74, void, setMenuItemVisible,
                   (const std::wstring& menu, const std::wstring& item, bool visible),
                   (menu, item, visible))
VYN_FORM_OPERATION( 75, void,           removeMenu,                (const std::wstring& menu), (menu))
VYN_FORM_OPERATION( 76, void, removeMenuItem,
                   (const std::wstring& menu, const std::wstring& item),
                   (menu, item))
VYN_FORM_OPERATION( 77, void,           setMainMenuMode,           (const std::wstring& mode), (mode))
VYN_FORM_OPERATION( 78, void,           hideTrayIcon,              (), ())
VYN_FORM_OPERATION( 79, void,           addTrayMenuSeparator,      (), ())
VYN_FORM_OPERATION( 80, void,           addTrayMenuItem,           (const std::wstring& item), (item))
VYN_FORM_OPERATION( 81, void, setTrayMenuItemChecked,
                   (const std::wstring& item, bool checked),
                   (item, checked))
VYN_FORM_OPERATION( 82, void, setTrayMenuItemEnabled,
                   (const std::wstring& item, bool enabled),
                   (item, enabled))
VYN_FORM_OPERATION( 83, void, setTrayMenuItemVisible,
                   (const std::wstring& item, bool visible),
                   (item, visible))
VYN_FORM_OPERATION( 84, void,           removeTrayMenuItem,        (const std::wstring& item), (item))
VYN_FORM_OPERATION( 85, void,           setTrayIcon,               (const std::wstring& iconPath), (iconPath))
VYN_FORM_OPERATION( 86, void, showTrayBalloon,
                   (const std::wstring& title, const std::wstring& text, const std::wstring& iconKind, int timeoutMs,
                    const std::wstring& callbackName),
                   (title, text, iconKind, timeoutMs, callbackName))
VYN_FORM_OPERATION( 87, void,           showTrayIcon,              (), ())
VYN_FORM_OPERATION( 88, void,           setTrayMenuMode,           (const std::wstring& mode), (mode))
VYN_FORM_OPERATION( 89, void,           setTrayTooltip,            (const std::wstring& tip), (tip))
VYN_FORM_OPERATION( 90, void,           disableContextMenu,        (), ())
VYN_FORM_OPERATION( 91, void,           enableContextMenu,         (), ())
VYN_FORM_OPERATION( 92, void,           addContextMenuSeparator,   (), ())
VYN_FORM_OPERATION( 93, void,           addContextMenuItem,        (const std::wstring& item), (item))
VYN_FORM_OPERATION( 94, void, setContextMenuItemChecked,
                   (const std::wstring& item, bool checked),
                   (item, checked))
VYN_FORM_OPERATION( 95, void, setContextMenuItemEnabled,
                   (const std::wstring& item, bool enabled),
                   (item, enabled))
VYN_FORM_OPERATION( 96, void, setContextMenuItemVisible,
                   (const std::wstring& item, bool visible),
                   (item, visible))
VYN_FORM_OPERATION( 97, void,           removeContextMenuItem,     (const std::wstring& item), (item))
VYN_FORM_OPERATION( 98, void,           setContextMenuMode,        (const std::wstring& mode), (mode))
VYN_FORM_OPERATION( 99, std::wstring,   getApplicationMenuTextA,   (), ())
VYN_FORM_OPERATION(100, void,           setApplicationMenuTextA,   (const std::wstring& text), (text))
VYN_FORM_OPERATION(101, std::wstring,   getApplicationMenuTextB,   (), ())
VYN_FORM_OPERATION(102, void,           setApplicationMenuTextB,   (const std::wstring& text), (text))
VYN_FORM_OPERATION(103, void,           setExitOnMouseMove,        (bool exits), (exits))
VYN_FORM_OPERATION(104, void,           setExitOnKey,              (bool exits), (exits))
VYN_FORM_OPERATION(105, bool,           sendInvokeText,            (const std::wstring& invokeText), (invokeText))
VYN_FORM_OPERATION(106, bool, setCallVariable,
                   (const std::wstring& functionName, const std::wstring& joinedArguments),
                   (functionName, joinedArguments))
// clang-format on

#undef VYN_FORM_OPERATION
