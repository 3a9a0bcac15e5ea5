// Functions for file names: Shift-JIS paths with backslashes. The forms on std::string hold a
// path whole whatever its length; those on char buffers work in place on 260-byte buffers
// (MAX_PATH) unless a destination is given, and cut a longer result to the buffer (the
// relative and full path forms refuse it instead). Results: 1 done, 0 failed.
#pragma once

#include <string>

int MakeRelativePath(char* path);
int MakeRelativePathStr(std::string& path);
int MakeFullPath(char* path);
int MakeFullPathStr(std::string& path);
// Drops the folders: in place, any length.
void StripDirectory(char* path);
void StripDirectoryStr(std::string& path);
int ChangeExtension(char* dst, const char* src, const char* ext);
int ChangeExtensionStr(std::string& dst, const char* src, const char* ext);
int RemoveExtension(char* path);
int RemoveExtensionStr(std::string& path);
int GetExtension(char* dst, const char* path);
int MakeNumberedName(char* dst, const char* src, int a, int b);
int MakeNumberedNameStr(std::string& dst, const char* src, int a, int b);
// The highest-numbered regular file "<base with extension ext>_000" .. "_999" (a folder or FIFO
// under such a name is no version); 0 when there is none.
int FindLastNumberedFile(char* dst, const char* base, const char* ext);
int FindLastNumberedFileStr(std::string& out, const char* base, const char* ext);
