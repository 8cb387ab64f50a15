#pragma once

// DOS file services on the host file system. DOS paths use "\" (or "/"), an optional drive
// "X:", and are CP437; each component resolves case-insensitively (an exact match first),
// and an 8.3 alias (NAME~HHH.EXT) opens the host entry it stands for.
#include "platform/dos_drives.h"
#include "platform/dos_entries.h"
#include "platform/dos_environment.h"
#include "platform/dos_error.h"
#include "platform/dos_file.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
