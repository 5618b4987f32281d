// The names a file record carries, held to the rules of common/package_names.h
// before anything of the record is written. The engine's file rules and
// psbuild's verify ask this one question, so they give the same verdict.
#pragma once
#include "package/archive_reader.h"

// 0, or kCorruptUnsafeName when the record's name (or the new name its
// destination gives), a destination folder, or the name of the file's
// shortcut leaves its folder, names a device or a stream, or is a name
// Windows changes. A destination keeps its variables here, so that the
// verdict does not depend on the machine: their values are the system's
// folders, and what the package adds must name no device or stream.
int RecordNameCode(const FileRecord& record);
