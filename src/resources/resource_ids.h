/* The numbers of the runtime executable's resources, shared by the resource script and the code
   that finds them (the runtime, the builder and the tests). Plain macros, because the resource
   compiler reads this file too. */
#pragma once

#define VYN_RESOURCE_TYPE_BINARY "BIN"        /* type name of the carried binaries */
#define VYN_RESOURCE_TYPE_BINARY_W L"BIN"

#define VYN_ICON_APPLICATION 107              /* the application icon; the class icon of every form */
#define VYN_MENU_NONE 142                     /* the form window class's menu name: no such menu exists */
#define VYN_DIALOG_PASSWORD 150               /* the start-up password prompt */
#define VYN_CONTROL_PASSWORD_EDIT 1000        /* its masked edit control */
#define VYN_STRING_APPLICATION_TITLE 1        /* string-table entry: the application's title */
#define VYN_VERSION_INFO 1                    /* the version block */
#define VYN_BINARY_PLAYER_CONTROL 135         /* the player control library */
#define VYN_BINARY_BRIDGE_MOVIE 137           /* the bridge movie for older movies */
#define VYN_BINARY_LOCKING_LIBRARY 140        /* the locking library of kiosk mode */
