/*
 * velk_plugin.h - the VelkChat plugin interface (plain C; usable from C and C++).
 *
 * A plugin is a shared library placed in the folder Plugins/ beside the program. The program lists every
 * "*.so" there at start (after the network started) and loads the ones enabled on the Plugins page
 * (setting Setings/Plugins/Plugin[@name="FILE.so"] = True), with dlopen(RTLD_NOW | RTLD_LOCAL).
 *
 * Loading: the host looks up the exported function Init (exact name, no arguments), calls it and keeps the
 * returned descriptor, which must stay valid until the library is unloaded. It then writes the host fields
 * of the descriptor and calls the plugin's callback with VELK_EVENT_LOADED. A library that cannot be
 * loaded (unresolved symbols, not a library, not a regular file), has no Init, or whose Init returns NULL
 * stays unloaded; the program goes on without it.
 *
 * Events: the host calls descriptor->callback(event, argument, data) on the program's user-interface thread,
 * one plugin after the other in list order. What argument and data hold depends on the event (see the
 * event list and velk_event_argument below). Records and texts are valid only during the call: copy what
 * you keep. The result is ignored. Return quickly: the program waits for the callback.
 *
 * Commands: a plugin commands the program by calling the host's function that the host writes into the
 * descriptor (descriptor->send_message), passing the window handle from the same descriptor, the message
 * VELK_PLUGIN_COMMAND_MESSAGE (1093), the command code and its argument. The command runs on the
 * user-interface thread and its result is returned synchronously. Calling it from inside the callback is
 * fine. Called from another thread, the call waits until the user-interface thread has run the command (do
 * not wait for such a thread from inside your callback). velk_command() and velk_command_record() below
 * wrap the call.
 *
 * A command that returns a text returns the address of a NUL-terminated UTF-8 text owned by the host,
 * readable until this plugin's next command; 0 when the text is empty. Other commands return 0 unless
 * stated otherwise. Unknown codes do nothing and return 0.
 *
 * Unloading: when the user disables the plugin and applies, the callback gets VELK_EVENT_DISABLED, then the
 * library is closed (dlclose). Stop your threads and timers there. At program exit nothing is called and the
 * library is not closed.
 *
 * All texts are NUL-terminated UTF-8. The plugin runs inside the program: a crash in a plugin (in Init, in
 * the callback, in one of its threads) ends the program.
 *
 * Build:  cc -shared -fPIC -O2 -I<VelkChat source>/include -o myplugin.so myplugin.c
 */
#ifndef VELK_PLUGIN_H
#define VELK_PLUGIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Mark Init (and nothing else needs it) as exported even with -fvisibility=hidden. */
#ifdef __cplusplus
#define VELK_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#else
#define VELK_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

/* The name the host looks up. */
#define VELK_PLUGIN_INIT_NAME "Init"
/* The message number of every command (hex 445). */
#define VELK_PLUGIN_COMMAND_MESSAGE 1093u

/* Opaque handle the host writes into the descriptor; pass it back with every command. */
typedef void* VelkWindow;

/* The plugin's callback: event code, record or text (or NULL), data text (or NULL). */
typedef int (*VelkCallBack)(int event, const void* argument, const char* data);

/* The host's command function: (window from the descriptor, 1093, command code, argument) -> result.
 * The argument is an integer or the address of a VelkPluginCommandRecord, as the command says. */
typedef intptr_t (*VelkSendMessage)(VelkWindow window, unsigned int message, uintptr_t command,
                                    intptr_t argument);

/* Owned by the plugin and returned by Init. The host reads the first four fields and writes the next five
 * and send_message; callback is the plugin's. */
typedef struct VelkPluginDescriptor {
    const char* description;       /* plugin: tool tip on the Plugins page */
    const char* author;            /* plugin: author column */
    const char* name;              /* plugin: name column and plugins menu item */
    const char* extra;             /* plugin: free text for information queries, not shown */
    void* module;                  /* host: the dlopen handle of the library */
    const char* library_path;      /* host: full path of the library file (owned by the host) */
    VelkWindow main_window;        /* host: the handle commands are sent to */
    VelkWindow application_window; /* host: accepted for commands as well */
    void* host_instance;           /* host: dlopen(NULL) handle of the program */
    VelkCallBack callback;         /* plugin: the event callback */
    VelkSendMessage send_message;  /* host: the command function */
} VelkPluginDescriptor;

/* Init: returns the plugin's descriptor, or NULL to refuse loading. */
typedef VelkPluginDescriptor* (*VelkInit)(void);

/* The event record: a user of the user list ("user record") or the sender of the message being handled
 * ("sender record"). Fields a record does not carry are empty texts, never NULL. */
typedef struct VelkPluginEventRecord {
    const char* nick;
    const char* computer;
    /* IP address (40110: the user's reply address) */
    const char* ip;
    const char* logon;
    /* Mode digit "1" Here, "2" Busy, "3" Away (40101, 40121, 40131); 40201: the page key */
    const char* mode;
    /* Mode message (40101, 40121, 40131); 40201: the page caption */
    const char* mode_message;
} VelkPluginEventRecord;

/* The argument of commands that take texts. */
typedef struct VelkPluginCommandRecord {
    int integer;             /* integer argument */
    const char* second_text; /* may be NULL */
    const char* first_text;  /* NULL reads as empty */
} VelkPluginCommandRecord;

/* ---- Events --------------------------------------------------------------------------------------
 * Each with what the call-back gets as argument and as data. A "user record" is a user of the user list, a
 * "sender record" the sender of the message being handled. */

/* Being disabled; the library is closed when the call-back returns. (NULL; NULL) */
#define VELK_EVENT_DISABLED 40000
/* Chosen in the plugins menu, or Configure or a double click on the Plugins page. (NULL; NULL) */
#define VELK_EVENT_CONFIGURE 40001
/* About on the Plugins page. (NULL; NULL) */
#define VELK_EVENT_ABOUT 40002
/* Just loaded, the descriptor filled in. (NULL; NULL) */
#define VELK_EVENT_LOADED 40003
/* A user entered the network. (user record with mode; NULL) */
#define VELK_EVENT_USER_ENTERED 40101
/* A user left the network. (sender record; NULL) */
#define VELK_EVENT_USER_LEFT 40102
/* A user joined a channel we are in. (sender record; channel name) */
#define VELK_EVENT_CHANNEL_JOIN 40103
/* A user left a channel we are in. (sender record; channel name) */
#define VELK_EVENT_CHANNEL_LEAVE 40104
/* A user opened a private chat with us. (sender record; NULL) */
#define VELK_EVENT_PRIVATE_OPEN 40105
/* A user closed a private chat with us. (sender record; NULL) */
#define VELK_EVENT_PRIVATE_CLOSE 40106
/* We closed a channel page. (channel name as text; NULL) */
#define VELK_EVENT_CHANNEL_CLOSED 40107
/* We closed a private chat page. (partner's name as text; page key, the partner's address) */
#define VELK_EVENT_PRIVATE_CLOSED 40108
/* A user stopped answering and was dropped from the list. (sender record, ip = reply address; NULL) */
#define VELK_EVENT_USER_DROPPED 40110
/* A user changed mode. (user record with mode; NULL) */
#define VELK_EVENT_MODE_CHANGED 40121
/* A user changed nick. (user record with mode, already with the new nick; the old nick) */
#define VELK_EVENT_NICK_CHANGED 40131
/* A chat line arrived on a page, our own lines included. (sender record whose mode holds the page key and
 * mode_message the page caption; the line as it was typed) */
#define VELK_EVENT_CHAT_LINE 40201
/* We offered a file. (user record, nick "*" when offered to everybody; the file's path) */
#define VELK_EVENT_FILE_OFFERED 40301
/* A file offer arrived in the inbox. (sender record; file name) */
#define VELK_EVENT_FILE_ARRIVED 40302
/* An offered file was not taken: the inbox limit refused it, or its entry was deleted unanswered.
 * (sender record; file name) */
#define VELK_EVENT_FILE_NOT_TAKEN 40303
/* A peer did not take a file we offered. (sender record; path, or name when the file is gone) */
#define VELK_EVENT_FILE_REFUSED 40304
/* A peer received a file we offered. (sender record; path, or name when the file is gone) */
#define VELK_EVENT_FILE_RECEIVED 40305
/* A beep arrived. (sender record; NULL) */
#define VELK_EVENT_BEEP 40501
/* A private message arrived. (sender record; message text) */
#define VELK_EVENT_MESSAGE 40505
/* We are about to send a private message; once for each recipient in the user list, before it leaves.
 * (user record; message text) */
#define VELK_EVENT_MESSAGE_SENDING 40506
/* A board message arrived and changed the board. (sender record; board text, blank: entry removed) */
#define VELK_EVENT_BOARD_MESSAGE 40601
/* A board entry arrived by board transfer. (sender record; board text) */
#define VELK_EVENT_BOARD_TRANSFER 40605

/* ---- Commands --------------------------------------------------------------------------------------
 * Each with its argument and its result. "record" means a VelkPluginCommandRecord. */

/* 0 hide the main window, 1 show it, 2 hide it when the user is looking at it, else show it. -> 0 */
#define VELK_CMD_MAIN_WINDOW 65537
/* None. -> 1 when the main window is visible, active and not minimised, else 0 */
#define VELK_CMD_USER_IS_LOOKING 65538
/* Page index, -1 the next page, -2 the previous one (both wrap); other indexes do nothing. -> 0 */
#define VELK_CMD_SELECT_PAGE 65553
/* 1 the user list, 2 the network list, anything else the next of the two. -> 0 */
#define VELK_CMD_SELECT_LIST 65554
/* Page index or -1 (the active page): clear it. -> 0 */
#define VELK_CMD_CLEAR_PAGE 65569
/* record: integer page index or -1 (active), first_text HTML to append; not on page 1 (the board). -> 0 */
#define VELK_CMD_APPEND_HTML 65570
/* record: integer 0 replace the input line, 1 append, 2 insert at the caret; first_text the text. -> 0 */
#define VELK_CMD_SET_INPUT 65585
/* None. -> the input line's text */
#define VELK_CMD_GET_INPUT 65586
/* record: integer page index or -1 (active), first_text a line, run as if typed into the input line on
 * that page and sent (a line starting with "/" is a chat command). -> 1 sent, 0 held back (at most three
 * lines pass in 1.6 s) or no such page */
#define VELK_CMD_SEND_LINE 65587
/* None: ping everybody, unless the last refresh was 6 minutes ago or less. -> 0 */
#define VELK_CMD_REFRESH_USERS 65617
/* None: scan the network list again. -> 0 */
#define VELK_CMD_REFRESH_NETWORK 65618
/* record: integer time-out in seconds, second_text title, first_text message: a tray balloon. -> 0 */
#define VELK_CMD_SHOW_BALLOON 65633
/* None: hide the tray balloon. -> 0 */
#define VELK_CMD_HIDE_BALLOON 65634
/* Not 0: start the tray alert animation; 0: stop it. -> 0 */
#define VELK_CMD_TRAY_ALERT 65637
/* None. -> our nick */
#define VELK_CMD_GET_NICK 65649
/* record: integer 1 the computer name, 2 the logon name, 3 first_text: becomes our nick. -> 0 */
#define VELK_CMD_SET_NICK 65650
/* None. -> our mode: 1 Here, 2 Busy, 3 Away */
#define VELK_CMD_GET_MODE 65651
/* None. -> our mode message */
#define VELK_CMD_GET_MODE_MESSAGE 65652
/* record: integer mode 1 to 3 (other values keep the mode), first_text the mode message. -> 0 */
#define VELK_CMD_SET_MODE 65653
/* None. -> our board message */
#define VELK_CMD_GET_BOARD 65665
/* record: first_text our board message; sent to everybody only when it differs from the stored one. -> 0 */
#define VELK_CMD_SET_BOARD 65666
/* 0 switch the board off, anything else on. -> 0 */
#define VELK_CMD_ENABLE_BOARD 65667
/* record: integer 1 bring the page forward / 0 not, first_text "#channel", "@channel" (password channel)
 * or a name (a password channel when second_text holds a password), second_text the password. -> 0 */
#define VELK_CMD_OPEN_CHAT 65681
/* record: integer 1 bring the page forward / 0 not, first_text the nick of a user in the list. -> 0 */
#define VELK_CMD_OPEN_PRIVATE 65683
/* record: integer auto-join flag, first_text channel ("#" or, with a password, "@" is added when
 * missing), second_text password: a favourite channel, unless it is one already. -> 0 */
#define VELK_CMD_ADD_FAVOURITE 65686
/* Page index or -1 (the active page): leave that channel or private chat; never #Main or the board. -> 0 */
#define VELK_CMD_CLOSE_PAGE 65687

/* What an event's argument and data are. */
enum VelkEventArgument {
    VELK_ARGUMENT_NONE = 0,   /* argument NULL */
    VELK_ARGUMENT_RECORD = 1, /* argument is a const VelkPluginEventRecord* */
    VELK_ARGUMENT_TEXT = 2    /* argument is a const char* */
};

static inline enum VelkEventArgument velk_event_argument(int event) {
    if (event >= VELK_EVENT_DISABLED && event <= VELK_EVENT_LOADED)
        return VELK_ARGUMENT_NONE;
    if (event == VELK_EVENT_CHANNEL_CLOSED || event == VELK_EVENT_PRIVATE_CLOSED)
        return VELK_ARGUMENT_TEXT;
    return VELK_ARGUMENT_RECORD;
}

/* Sends a command whose argument is an integer (or nothing). */
static inline intptr_t velk_command(const VelkPluginDescriptor* descriptor, unsigned int command,
                                    intptr_t argument) {
    if (!descriptor || !descriptor->send_message)
        return 0;
    return descriptor->send_message(descriptor->main_window, VELK_PLUGIN_COMMAND_MESSAGE, command, argument);
}

/* Sends a command whose argument is a command record. */
static inline intptr_t velk_command_record(const VelkPluginDescriptor* descriptor, unsigned int command,
                                           int integer, const char* first_text, const char* second_text) {
    VelkPluginCommandRecord record;
    record.integer = integer;
    record.second_text = second_text;
    record.first_text = first_text;
    return velk_command(descriptor, command, (intptr_t)&record);
}

#ifdef __cplusplus
}
#endif

#endif /* VELK_PLUGIN_H */
