// Where a folder batch writes each output. A source image is never lost: an
// output never replaces its own source, another source of the run, or an
// output that this run already wrote, under whatever spelling of their
// folder; such an output takes the next numbered name instead, and the
// caller logs why.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/shell/batch/folder_snapshot.h"
#include "port/port.h"

namespace shell {

struct BatchOutputRequest {
    std::string sourcePath;
    int32_t sourceKind = 0;  // 3 JPEG, 5 TIFF, 1 raw
    int32_t fileType = 0;    // 0: the source's kind
    bool useSourceFolder = false;
    bool useSourceFileName = false;
    std::string destinationFolder;
};

// Why the source's own name was not used.
enum BatchOutputRenamed : int32_t {
    kOutputNameAsChosen = 0,
    kOutputWouldReplaceSource = 1,   // the source itself, or another source of the run
    kOutputAlreadyWritten = 2,       // an output of this run
};

// The next numbered name in a folder for an extension ("" when none is free).
using NumberedNamer = std::function<std::string(const std::string& folder, const std::string& extension)>;

struct BatchOutputName {
    std::string path;  // "" when no name could be made
    int32_t renamed = kOutputNameAsChosen;
};

// The folder part of a path, without its last backslash ("" when there is none).
std::string FolderOfPath(const std::string& path);
// The name less its folder (up to the last backslash or colon) and extension.
std::string BaseNameOfPath(const std::string& path);

// Tells whether a path names one of a run's files under any spelling: by the
// resolved path, and where the path leads to a file, by the file's identity
// (only a file that exists can be replaced). What the system said of each
// path is kept for the run.
class FileMatch {
public:
    bool IsOneOf(const std::string& path, const FileList& files);
    bool IsOneOf(const std::string& path, const std::vector<std::string>& files);

private:
    template <class Files>
    bool IsOneOfFiles(const std::string& path, const Files& files);
    const std::string& Key(const std::string& path);
    const port::FileIdentity* Identity(const std::string& path);

    std::unordered_map<std::string, std::string> keys_;
    // Null for a path that led to no file when it was asked.
    std::unordered_map<std::string, std::unique_ptr<port::FileIdentity>> identities_;
};

// `extension` is that of the output type (or of the source's kind for type
// 0); `sources` every source file the run knows; `written` the outputs of
// this run so far.
BatchOutputName MakeBatchOutputName(const BatchOutputRequest& request, const std::string& extension,
                                    const FileList& sources, const std::vector<std::string>& written,
                                    const NumberedNamer& numbered, FileMatch& match);

// "Delete" removes a source only when its output was written, has content
// and is another file under every spelling.
bool MayDeleteSource(const std::string& source, const std::string& output, bool outputWritten,
                     uint64_t outputSize);

}  // namespace shell
