// String-table ids of the update tool (language 1033); the resource script
// includes this file.
#pragma once

#define IDS_CAPTION 1
#define IDS_NOT_COMPATIBLE 2
#define IDS_NOT_ADMINISTRATOR 3
#define IDS_NOT_INSTALLED 6
#define IDS_LANGUAGE 7
#define IDS_OTHER_LANGUAGE 8
#define IDS_NEWER_INSTALLED 9
#define IDS_CONFIRM 10
#define IDS_COMPLETED 11
#define IDS_README 12
#define IDS_README2 13
#define IDS_COPY_FAILED 14
#define IDS_SOURCES_MISSING 15
#define IDS_FOLDERS_LOCKED 16
#define IDS_DISK_FULL 17
#define IDS_NOTHING_CHANGED 18
#define IDS_NOT_RESTORED 19
#define IDS_SOURCES_DAMAGED 20
#define IDS_NAMES_TAKEN 21
#define IDS_RESTART_PENDING 22
#define IDS_JOURNAL_UNREADABLE 23
#define IDS_JOURNAL_NOT_WRITTEN 24
