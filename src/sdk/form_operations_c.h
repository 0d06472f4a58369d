/* The form operations of the C-level extension interface, one function pointer per slot of
 * form_operations.h, in slot order; included by extension_c.h. Generated from that list by
 * tools/vynsdk: do not edit, run `vynsdk --out src/sdk/form_operations_c.h` after changing it.
 *
 * Each operation takes the form it acts on first, and does what the C++ operation of the same
 * name does; call them on the user-interface thread only. A text parameter is a pointer and a
 * length; a text result is returned as a pointer, with its length stored through the last
 * parameter (which may be null). */
#ifndef VYN_SDK_EXTENSION_C_H
#error "include extension_c.h, not form_operations_c.h"
#endif

struct VynFormOperations {
    uint32_t size;    /* sizeof(VynFormOperations) of the runtime */
    uint32_t version; /* the runtime's VYN_C_INTERFACE_VERSION */
    /* slot   1 */ int32_t(VYN_C_CALL* getId)(VynForm* form);
    /* slot   2 */ void*(VYN_C_CALL* getWindow)(VynForm* form);
    /* slot   3 */ void*(VYN_C_CALL* getInstance)(VynForm* form);
    /* slot   4 */ void*(VYN_C_CALL* getPlayerWindow)(VynForm* form);
    /* slot   5 */ int32_t(VYN_C_CALL* isTopmost)(VynForm* form);
    /* slot   6 */ const VynChar*(VYN_C_CALL* getDefinedTitle)(VynForm* form, int32_t* resultLength);
    /* slot   7 */ void(VYN_C_CALL* setShapeFromFileAt)(VynForm* form, const VynChar* path,
                    int32_t pathLength, int32_t x, int32_t y);
    /* slot   8 */ void(VYN_C_CALL* callMovieFunction)(VynForm* form, const VynChar* name,
                    int32_t nameLength, const VynChar* argumentText, int32_t argumentTextLength,
                    const VynChar* delimiter, int32_t delimiterLength);
    /* slot   9 */ void(VYN_C_CALL* callMovieFunction2)(VynForm* form, const VynChar* name,
                    int32_t nameLength, const VynChar* argumentText, int32_t argumentTextLength,
                    const VynChar* delimiter, int32_t delimiterLength);
    /* slot  10 */ void(VYN_C_CALL* setSizeLimits)(VynForm* form, const VynChar* maxWidth,
                    int32_t maxWidthLength, const VynChar* maxHeight, int32_t maxHeightLength,
                    const VynChar* minWidth, int32_t minWidthLength, const VynChar* minHeight,
                    int32_t minHeightLength);
    /* slot  11 */ void(VYN_C_CALL* disableFileDrop)(VynForm* form);
    /* slot  12 */ void(VYN_C_CALL* enableFileDrop)(VynForm* form);
    /* slot  13 */ void(VYN_C_CALL* gotoFrame)(VynForm* form, const VynChar* frame, int32_t frameLength);
    /* slot  14 */ void(VYN_C_CALL* gotoLabel)(VynForm* form, const VynChar* label, int32_t labelLength);
    /* slot  15 */ void(VYN_C_CALL* hide)(VynForm* form);
    /* slot  16 */ void(VYN_C_CALL* clearShape)(VynForm* form);
    /* slot  17 */ void(VYN_C_CALL* setTitleBarHidden)(VynForm* form, const VynChar* hidden,
                    int32_t hiddenLength);
    /* slot  18 */ void(VYN_C_CALL* maximize)(VynForm* form);
    /* slot  19 */ void(VYN_C_CALL* minimize)(VynForm* form);
    /* slot  20 */ void(VYN_C_CALL* restore)(VynForm* form);
    /* slot  21 */ void(VYN_C_CALL* focus)(VynForm* form);
    /* slot  22 */ void(VYN_C_CALL* setStatusText)(VynForm* form, const VynChar* text, int32_t textLength);
    /* slot  23 */ void(VYN_C_CALL* shake)(VynForm* form, const VynChar* count, int32_t countLength);
    /* slot  24 */ void(VYN_C_CALL* show)(VynForm* form);
    /* slot  25 */ void(VYN_C_CALL* reserved25)(VynForm* form, const VynChar* text, int32_t textLength);
    /* slot  26 */ void(VYN_C_CALL* reserved26)(VynForm* form, const VynChar* text, int32_t textLength);
    /* slot  27 */ void(VYN_C_CALL* setShapeFromFile)(VynForm* form, const VynChar* path, int32_t pathLength);
    /* slot  28 */ const VynChar*(VYN_C_CALL* showModal)(VynForm* form, int32_t* resultLength);
    /* slot  29 */ void(VYN_C_CALL* showStatusBar)(VynForm* form);
    /* slot  30 */ void(VYN_C_CALL* beginWindowDrag)(VynForm* form);
    /* slot  31 */ void(VYN_C_CALL* endWindowDrag)(VynForm* form);
    /* slot  32 */ void(VYN_C_CALL* hideStatusBar)(VynForm* form);
    /* slot  33 */ int32_t(VYN_C_CALL* getAlpha)(VynForm* form);
    /* slot  34 */ void(VYN_C_CALL* setAlpha)(VynForm* form, const VynChar* alpha, int32_t alphaLength);
    /* slot  35 */ void(VYN_C_CALL* setBaseURL)(VynForm* form, const VynChar* url, int32_t urlLength);
    /* slot  36 */ void(VYN_C_CALL* setBGColor)(VynForm* form, const VynChar* colour, int32_t colourLength);
    /* slot  37 */ int32_t(VYN_C_CALL* getHeight)(VynForm* form);
    /* slot  38 */ void(VYN_C_CALL* setHeight)(VynForm* form, const VynChar* height, int32_t heightLength);
    /* slot  39 */ int32_t(VYN_C_CALL* reserved39)(VynForm* form);
    /* slot  40 */ void(VYN_C_CALL* setTitle)(VynForm* form, const VynChar* title, int32_t titleLength);
    /* slot  41 */ void(VYN_C_CALL* setTitle2)(VynForm* form, const VynChar* title, int32_t titleLength);
    /* slot  42 */ const VynChar*(VYN_C_CALL* getTitle)(VynForm* form, int32_t* resultLength);
    /* slot  43 */ int32_t(VYN_C_CALL* isVisible)(VynForm* form);
    /* slot  44 */ void(VYN_C_CALL* setVisible)(VynForm* form, const VynChar* visible, int32_t visibleLength);
    /* slot  45 */ int32_t(VYN_C_CALL* getWidth)(VynForm* form);
    /* slot  46 */ void(VYN_C_CALL* setWidth)(VynForm* form, const VynChar* width, int32_t widthLength);
    /* slot  47 */ const VynChar*(VYN_C_CALL* getWindowState)(VynForm* form, int32_t* resultLength);
    /* slot  48 */ int32_t(VYN_C_CALL* getX)(VynForm* form);
    /* slot  49 */ void(VYN_C_CALL* setX)(VynForm* form, const VynChar* x, int32_t xLength);
    /* slot  50 */ int32_t(VYN_C_CALL* getY)(VynForm* form);
    /* slot  51 */ void(VYN_C_CALL* setY)(VynForm* form, const VynChar* y, int32_t yLength);
    /* slot  52 */ void(VYN_C_CALL* setMaximizeButton)(VynForm* form, int32_t enabled);
    /* slot  53 */ void(VYN_C_CALL* setMinimizeButton)(VynForm* form, int32_t enabled);
    /* slot  54 */ void(VYN_C_CALL* setSystemMenu)(VynForm* form, int32_t enabled);
    /* slot  55 */ void(VYN_C_CALL* close)(VynForm* form);
    /* slot  56 */ void(VYN_C_CALL* setBorderStyle)(VynForm* form, const VynChar* style, int32_t styleLength);
    /* slot  57 */ void(VYN_C_CALL* reserved57)(VynForm* form, const VynChar* text, int32_t textLength);
    /* slot  58 */ void(VYN_C_CALL* setMouseMode)(VynForm* form, const VynChar* mode, int32_t modeLength);
    /* slot  59 */ void(VYN_C_CALL* reserved59)(VynForm* form, const VynChar* mode, int32_t modeLength);
    /* slot  60 */ void(VYN_C_CALL* reserved60)(VynForm* form, const VynChar* mode, int32_t modeLength);
    /* slot  61 */ void(VYN_C_CALL* setVariable)(VynForm* form, const VynChar* name, int32_t nameLength,
                    const VynChar* value, int32_t valueLength);
    /* slot  62 */ int32_t(VYN_C_CALL* setScaleMode)(VynForm* form, int32_t mode);
    /* slot  63 */ int32_t(VYN_C_CALL* setAlignMode)(VynForm* form, int32_t mode);
    /* slot  64 */ const VynChar*(VYN_C_CALL* getVariable)(VynForm* form, const VynChar* name,
                    int32_t nameLength, int32_t* resultLength);
    /* slot  65 */ int32_t(VYN_C_CALL* loadMovie)(VynForm* form, int32_t layer, const VynChar* url,
                    int32_t urlLength);
    /* slot  66 */ int32_t(VYN_C_CALL* setBase)(VynForm* form, const VynChar* url, int32_t urlLength);
    /* slot  67 */ int32_t(VYN_C_CALL* setVariableChecked)(VynForm* form, const VynChar* name,
                    int32_t nameLength, const VynChar* value, int32_t valueLength);
    /* slot  68 */ void(VYN_C_CALL* enableExitHandler)(VynForm* form);
    /* slot  69 */ void(VYN_C_CALL* addMenuSeparator)(VynForm* form, const VynChar* menu, int32_t menuLength);
    /* slot  70 */ void(VYN_C_CALL* addMenu)(VynForm* form, const VynChar* menu, int32_t menuLength);
    /* slot  71 */ void(VYN_C_CALL* addMenuItem)(VynForm* form, const VynChar* menu, int32_t menuLength,
                    const VynChar* item, int32_t itemLength);
    /* slot  72 */ void(VYN_C_CALL* setMenuItemChecked)(VynForm* form, const VynChar* menu,
                    int32_t menuLength, const VynChar* item, int32_t itemLength, int32_t checked);
    /* slot  73 */ void(VYN_C_CALL* setMenuItemEnabled)(VynForm* form, const VynChar* menu,
                    int32_t menuLength, const VynChar* item, int32_t itemLength, int32_t enabled);
    /* slot  74 */ void(VYN_C_CALL* setMenuItemVisible)(VynForm* form, const VynChar* menu,
                    int32_t menuLength, const VynChar* item, int32_t itemLength, int32_t visible);
    /* slot  75 */ void(VYN_C_CALL* removeMenu)(VynForm* form, const VynChar* menu, int32_t menuLength);
    /* slot  76 */ void(VYN_C_CALL* removeMenuItem)(VynForm* form, const VynChar* menu, int32_t menuLength,
                    const VynChar* item, int32_t itemLength);
    /* slot  77 */ void(VYN_C_CALL* setMainMenuMode)(VynForm* form, const VynChar* mode, int32_t modeLength);
    /* slot  78 */ void(VYN_C_CALL* hideTrayIcon)(VynForm* form);
    /* slot  79 */ void(VYN_C_CALL* addTrayMenuSeparator)(VynForm* form);
    /* slot  80 */ void(VYN_C_CALL* addTrayMenuItem)(VynForm* form, const VynChar* item, int32_t itemLength);
    /* slot  81 */ void(VYN_C_CALL* setTrayMenuItemChecked)(VynForm* form, const VynChar* item,
                    int32_t itemLength, int32_t checked);
    /* slot  82 */ void(VYN_C_CALL* setTrayMenuItemEnabled)(VynForm* form, const VynChar* item,
                    int32_t itemLength, int32_t enabled);
    /* slot  83 */ void(VYN_C_CALL* setTrayMenuItemVisible)(VynForm* form, const VynChar* item,
                    int32_t itemLength, int32_t visible);
    /* slot  84 */ void(VYN_C_CALL* removeTrayMenuItem)(VynForm* form, const VynChar* item,
                    int32_t itemLength);
    /* slot  85 */ void(VYN_C_CALL* setTrayIcon)(VynForm* form, const VynChar* iconPath,
                    int32_t iconPathLength);
    /* slot  86 */ void(VYN_C_CALL* showTrayBalloon)(VynForm* form, const VynChar* title,
                    int32_t titleLength, const VynChar* text, int32_t textLength, const VynChar* iconKind,
                    int32_t iconKindLength, int32_t timeoutMs, const VynChar* callbackName,
                    int32_t callbackNameLength);
    /* slot  87 */ void(VYN_C_CALL* showTrayIcon)(VynForm* form);
    /* slot  88 */ void(VYN_C_CALL* setTrayMenuMode)(VynForm* form, const VynChar* mode, int32_t modeLength);
    /* slot  89 */ void(VYN_C_CALL* setTrayTooltip)(VynForm* form, const VynChar* tip, int32_t tipLength);
    /* slot  90 */ void(VYN_C_CALL* disableContextMenu)(VynForm* form);
    /* slot  91 */ void(VYN_C_CALL* enableContextMenu)(VynForm* form);
    /* slot  92 */ void(VYN_C_CALL* addContextMenuSeparator)(VynForm* form);
    /* slot  93 */ void(VYN_C_CALL* addContextMenuItem)(VynForm* form, const VynChar* item,
                    int32_t itemLength);
    /* slot  94 */ void(VYN_C_CALL* setContextMenuItemChecked)(VynForm* form, const VynChar* item,
                    int32_t itemLength, int32_t checked);
    /* slot  95 */ void(VYN_C_CALL* setContextMenuItemEnabled)(VynForm* form, const VynChar* item,
                    int32_t itemLength, int32_t enabled);
    /* slot  96 */ void(VYN_C_CALL* setContextMenuItemVisible)(VynForm* form, const VynChar* item,
                    int32_t itemLength, int32_t visible);
    /* slot  97 */ void(VYN_C_CALL* removeContextMenuItem)(VynForm* form, const VynChar* item,
                    int32_t itemLength);
    /* slot  98 */ void(VYN_C_CALL* setContextMenuMode)(VynForm* form, const VynChar* mode,
                    int32_t modeLength);
    /* slot  99 */ const VynChar*(VYN_C_CALL* getApplicationMenuTextA)(VynForm* form, int32_t* resultLength);
    /* slot 100 */ void(VYN_C_CALL* setApplicationMenuTextA)(VynForm* form, const VynChar* text,
                    int32_t textLength);
    /* slot 101 */ const VynChar*(VYN_C_CALL* getApplicationMenuTextB)(VynForm* form, int32_t* resultLength);
    /* slot 102 */ void(VYN_C_CALL* setApplicationMenuTextB)(VynForm* form, const VynChar* text,
                    int32_t textLength);
    /* slot 103 */ void(VYN_C_CALL* setExitOnMouseMove)(VynForm* form, int32_t exits);
    /* slot 104 */ void(VYN_C_CALL* setExitOnKey)(VynForm* form, int32_t exits);
    /* slot 105 */ int32_t(VYN_C_CALL* sendInvokeText)(VynForm* form, const VynChar* invokeText,
                    int32_t invokeTextLength);
    /* slot 106 */ int32_t(VYN_C_CALL* setCallVariable)(VynForm* form, const VynChar* functionName,
                    int32_t functionNameLength, const VynChar* joinedArguments,
                    int32_t joinedArgumentsLength);
};
