/*
 * Picks each batch output's path so that it never lands on its own source, another source of the
 * run or an earlier output. Paths are compared by a resolved key, then by file identity, and
 * FileMatch caches both per path string for the run. MakeBatchOutputName first tries the source's
 * base name in the chosen folder, then asks the numbered namer up to 1000 times. MayDeleteSource
 * allows deleting a source only after a non-empty output was written to a different file.
 */
#include "app/shell/batch/batch_output_name.h"

namespace shell {

std::string FolderOfPath(const std::string& path)
{
    // Only a backslash counts here, unlike BaseNameOfPath, which also cuts at a colon;
    // "C:\in\a.jpg" gives "C:\in".
    const size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string BaseNameOfPath(const std::string& path)
{
    const size_t separator = path.find_last_of("\\:");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    // The dot is sought only after the folder is cut off, so "D:\x.y\img" keeps "img", and
    // "photo.raw.jpg" gives "photo.raw".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

const std::string& FileMatch::Key(const std::string& path)
{
    // The returned reference stays valid after later insertions, because unordered_map never moves
    // its elements.
    auto found = keys_.find(path);
    if (found == keys_.end())
        found = keys_.emplace(path, port::PathKey(path.c_str())).first;
    return found->second;
}

const port::FileIdentity* FileMatch::Identity(const std::string& path)
{
    auto found = identities_.find(path);
    if (found == identities_.end()) {
        std::unique_ptr<port::FileIdentity> identity = std::make_unique<port::FileIdentity>();
        if (!port::GetFileIdentity(path.c_str(), identity.get()))
            identity.reset();
        found = identities_.emplace(path, std::move(identity)).first;
    }
    return found->second.get();
}

namespace {

const std::string& PathOf(const std::string& file)
{
    return file;
}

std::string PathOf(const CFileNameAndTime& file)
{
    return static_cast<const char*>(file.GetPath());
}

}  // namespace

template <class Files>
bool FileMatch::IsOneOfFiles(const std::string& path, const Files& files)
{
    const std::string& key = Key(path);
    for (const auto& file : files) {
        // An empty key matches nothing, so a path that could not be resolved is left to the
        // identity test.
        if (!key.empty() && Key(PathOf(file)) == key)
            return true;
    }
    // Asked afresh: the name may have been taken since it was last looked at.
    port::FileIdentity identity;
    if (!port::GetFileIdentity(path.c_str(), &identity))
        return false;
    for (const auto& file : files) {
        const port::FileIdentity* other = Identity(PathOf(file));
        if (other && *other == identity)
            return true;
    }
    return false;
}

bool FileMatch::IsOneOf(const std::string& path, const std::vector<std::string>& files)
{
    return IsOneOfFiles(path, files);
}

bool FileMatch::IsOneOf(const std::string& path, const FileList& files)
{
    return IsOneOfFiles(path, files);
}

BatchOutputName MakeBatchOutputName(const BatchOutputRequest& request, const std::string& extension,
                                    const FileList& sources, const std::vector<std::string>& written,
                                    const NumberedNamer& numbered, FileMatch& match)
{
    std::string folder = request.useSourceFolder ? FolderOfPath(request.sourcePath) : request.destinationFolder;
    // The folder must end in a backslash before a name is appended; an empty folder becomes a lone
    // backslash.
    if (folder.empty() || folder.back() != '\\')
        folder += '\\';

    const std::vector<std::string> own{request.sourcePath};
    BatchOutputName result;
    if (request.useSourceFileName) {
        const std::string chosen = folder + BaseNameOfPath(request.sourcePath) + extension;
        // A name that is both a source and a written output reports kOutputWouldReplaceSource.
        if (match.IsOneOf(chosen, own) || match.IsOneOf(chosen, sources))
            result.renamed = kOutputWouldReplaceSource;
        else if (match.IsOneOf(chosen, written))
            result.renamed = kOutputAlreadyWritten;
        else {
            result.path = chosen;
            return result;
        }
    }
    // A numbered name skips every existing file; it may still name a file of
    // this run that has gone since (deleted after processing).
    for (int tries = 0; tries < 1000; ++tries) {
        std::string name = numbered(folder, extension);
        if (name.empty())
            return result;
        if (!match.IsOneOf(name, own) && !match.IsOneOf(name, sources) && !match.IsOneOf(name, written)) {
            result.path = name;
            return result;
        }
    }
    return result;
}

bool MayDeleteSource(const std::string& source, const std::string& output, bool outputWritten, uint64_t outputSize)
{
    // A zero-size output does not count as written.
    return outputWritten && outputSize > 0 && !output.empty() && !port::SameFile(source.c_str(), output.c_str());
}

}  // namespace shell
