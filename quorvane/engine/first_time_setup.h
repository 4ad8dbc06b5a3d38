// The first-time setup of a station PC and the remote-desktop add-in.
//
//   quorvane /SETUPSHORTCUTS
//
// asks for the poller folder and whether one site or all are served
// ("Quorvane Setup"), then writes the user's menu entries in the "VORN"
// submenu (desktop_entries.h): per site the poller's program, its batch
// files and the unattended synchronisation; the log "SYNCH.LOG"; two web
// pages. It copies the poller kind's batch templates onto their working
// names and writes the first settings file: the site's own "QUORVANE.nnn"
// (PollerPath and Site), or for all sites the shared "Quorvane.dat" (the
// installation's default servers, user name and enciphered password). Files
// are written only when missing, except the menu entries and the batch
// copies, which are made again each time. Every write that fails is
// reported to the error sink, so a setup that did not complete ends with 1.
//
// What the entries run: the poller's program in the poller folder; the
// batch files ("SENDPLU.BAT", "GETSALES.BAT", "GETnSEND.BAT", shell scripts
// in the program folder) with /bin/sh; this program; the log with xdg-open.
// No entry holds a password: the synchronisation entries name a settings
// file or a site.
//
// The add-in. Every start makes sure the remote-desktop client of the user
// loads Ledgrin as its channel add-in: under HKEY_CURRENT_USER the key
// kRemoteDesktopAddInKey, value NAME = "libledgrin.so", written when missing
// or different (compared with case).
// Failures are silent.
#pragma once

#include <string>

#include "quorvane/engine/setup_dialog.h"

namespace zov::quorvane {

inline constexpr char kRemoteDesktopAddInKey[] = "Software\\Microsoft\\Terminal Server Client\\Default\\AddIns\\LEDGRIN";
inline constexpr char kLedgrinAddInLibrary[] = "libledgrin.so";

// The submenu and the entries' folder below the applications folder.
inline constexpr char kStartMenuName[] = "VORN";
inline constexpr char kStartMenuFolder[] = "vorn/";

// The log viewer of the log entries, and their icon.
inline constexpr char kLogViewer[] = "xdg-open";
inline constexpr char kLogIcon[] = "text-x-generic";
// What runs the batch files.
inline constexpr char kBatchShell[] = "/bin/sh";

// The dialog's OK: false, with "You must specify a poller folder." to the
// error sink, while the poller folder is empty.
bool AcceptSetupDialog(const SetupDialogValues& values);

}  // namespace zov::quorvane
