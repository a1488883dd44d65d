/* The Win32 program start to mapped is compared with under Wine: a window with the main form's
   controls (window/layout.cpp), in C, that reads nothing. */
#include <windows.h>

/* Shows a window of fixed size with hard-coded controls and handles messages until it is
   destroyed. WinMain registers the class, creates the frame, fills it through control() and enters
   the message loop. Closing the window leads DefWindowProcW to destroy it; WM_DESTROY then posts
   the quit message that ends the loop. */
static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void control(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int left,
                    int top, int width, int height) {
    CreateWindowExW(0, kind, text, WS_CHILD | WS_VISIBLE | style, left, top, width, height, parent,
                    NULL, GetModuleHandleW(NULL), NULL);
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
    (void)previous;
    (void)line;
    WNDCLASSW windowClass = {0};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    /* A class brush given as a system colour must be the colour's index plus one. */
    windowClass.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"Pusty";
    RegisterClassW(&windowClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT frame = {0, 0, 161, 217};
    /* Grows the wanted client area of 161 by 217 by the caption and borders. left and top become
       negative, hence the subtractions below. The button at 192, 25 high, then ends exactly at the
       client's bottom, 217. */
    AdjustWindowRect(&frame, style, FALSE);
    HWND window = CreateWindowExW(0, L"Pusty", L"Zmieniacz", style, 192, 107,
                                  frame.right - frame.left, frame.bottom - frame.top, NULL, NULL,
                                  instance, NULL);
    control(window, L"BUTTON", L"Działaj", BS_PUSHBUTTON | WS_DISABLED, 0, 192, 161, 25);
    /* WS_GROUP opens the radio group; the three buttons after it lack the style and so join it,
       and choosing one clears the others. */
    control(window, L"BUTTON", L"Sceneria wiosenna", BS_AUTORADIOBUTTON | WS_GROUP, 8, 40, 113,
            17);
    control(window, L"BUTTON", L"Sceneria letnia", BS_AUTORADIOBUTTON, 8, 64, 113, 17);
    control(window, L"BUTTON", L"Sceneria jesienna", BS_AUTORADIOBUTTON, 8, 88, 113, 17);
    control(window, L"BUTTON", L"Sceneria zimowa", BS_AUTORADIOBUTTON, 8, 112, 113, 17);
    control(window, L"STATIC", L"Dravik - zmieniacz pory roku", 0, 8, 0, 146, 13);
    control(window, L"STATIC", L"v0.1 alpha", 0, 56, 16, 50, 13);
    control(window, L"STATIC", L"2026 twórcy Zmieniacza", 0, 38, 141, 83, 13);
    control(window, L"STATIC", L"forum", 0, 18, 157, 124, 13);
    control(window, L"STATIC", L"Sprawdzam katalog…", SS_CENTER, 0, 173, 161, 13);
    ShowWindow(window, show);
    UpdateWindow(window);
    MSG message;
    /* GetMessageW returns 0 for the quit message and -1 on an error; "> 0" ends the loop on both. */
    while (GetMessageW(&message, NULL, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
