/* A program that uses the desktop, for the test of the tests' Wine session. It joins the desktop
 * and then either
 *   --wait-for EVENT   waits (up to a minute) until another program has set the named event, or
 *   --join EVENT       sets the named event and stays until its standard input ends.
 * Exit code 0; 1 when the event never came; 2 for a wrong command line. */
#include <windows.h>

#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "--wait-for") != 0 && strcmp(argv[1], "--join") != 0)) {
        fprintf(stderr, "usage: desktop_user --wait-for EVENT | --join EVENT\n"
                        "  joins the desktop, then waits for the named event, or sets it and stays until its\n"
                        "  standard input ends\n");
        return argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) ? 0 : 2;
    }
    GetDesktopWindow();
    HANDLE event = CreateEventA(NULL, TRUE, FALSE, argv[2]);
    if (!event) return 1;
    if (strcmp(argv[1], "--wait-for") == 0) return WaitForSingleObject(event, 60000) == WAIT_OBJECT_0 ? 0 : 1;
    SetEvent(event);
    char buffer[64];
    DWORD got = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, NULL) && got > 0) {
    }
    return 0;
}
