// A disk that runs out of room, through the writers' seam: while a FullDisk
// lives, the writers of installed files, of the uninstaller and of the log
// get `room` more bytes onto the disk, then ERROR_DISK_FULL.
#pragma once
#include <windows.h>

#include "core/disk_file.h"
#include "engine/write_installed_file.h"

class FullDisk {
 public:
  explicit FullDisk(int64_t room) : previous_(SetFileBytesWriter(Write)) { Room() = room; }
  ~FullDisk() { SetFileBytesWriter(previous_); }

 private:
  static int64_t& Room() {
    static int64_t room = 0;
    return room;
  }
  static bool Write(DiskFile& file, const void* data, int32_t size) {
    if (size > Room()) {
      if (Room() > 0) file.Write(data, int32_t(Room()));
      Room() = 0;
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    Room() -= size;
    return file.Write(data, size);
  }
  FileBytesWriter previous_;
};
