// Hand-off of saved image files to outside applications: the external
// editor named by path in the preferences, started with the files as its
// arguments, and the cataloguing application, driven by automation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Starts the external editor (setting "OpenExternalPath") without waiting,
// with the files as arguments after the quoted program path; true when it
// started, else its own message was shown.
bool OpenFilesInExternalEditor(const std::vector<std::string>& files);

// Adds the files, in order, to the catalogue of setting "DatabaseFile": to
// that catalogue when the cataloguing application has it open, else to the
// one it opens. 0 on success, a string id of the message to show, or -1 with
// the formatted message in `text`.
int32_t AddToCumulusCatalog(const std::vector<std::string>& files, std::string& text);
