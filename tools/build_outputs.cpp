/*
 * Guards the files a run writes. check_outputs_are_new_files compares file identities, not the
 * texts of paths, and has to run before write_outputs, which prepares all outputs as pending
 * files, calls the caller's hook and then commits them. Errors on either path end in fail.
 */
#include "tools/build_outputs.h"

#include "tools/atomic_file.h"
#include "tools/build_failure.h"

namespace {
struct Identified {
    NamedFile file;
    FileIdentity identity;
};

std::vector<Identified> identified(const std::vector<NamedFile>& files, bool output) {
    std::vector<Identified> out;
    for (const NamedFile& file : files) {
        FileIdentity identity;
        // A name without an identity drops out here, so it takes no part in the comparisons.
        if (identity_of(file.path, output, identity)) out.push_back({file, identity});
    }
    return out;
}

std::string quoted(const std::string& path, const char* standard) {
    return path == "-" ? std::string("'-' (") + standard + ")" : "'" + path + "'";
}
}  // namespace

void check_outputs_are_new_files(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
    std::vector<Identified> read = identified(inputs, false);
    std::vector<Identified> written = identified(outputs, true);
    for (const Identified& output : written) {
        for (const Identified& input : read) {
            if (output.identity == input.identity) {
                fail(output.file.role + " " + quoted(output.file.path, "standard output") + " is " + input.file.role +
                     " " + quoted(input.file.path, "standard input") +
                     ": writing it would destroy it; name another output");
            }
        }
    }
    // Starting j at i + 1 compares each pair once and no output with itself: three outputs give
    // 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < written.size(); ++i) {
        for (size_t j = i + 1; j < written.size(); ++j) {
            if (!(written[i].identity == written[j].identity)) continue;
            fail(written[i].file.role + " " + quoted(written[i].file.path, "standard output") + " and " +
                 written[j].file.role + " " + quoted(written[j].file.path, "standard output") +
                 " are the same file; one would replace the other");
        }
    }
}

void write_outputs(const std::vector<Output>& outputs, const std::function<void()>& before_commit) {
    std::vector<PendingFile> pending(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i) {
        std::string error = pending[i].write(outputs[i].file.path, outputs[i].bytes, outputs[i].mode);
        // A failed write ends the run before the hook and before the first commit.
        if (!error.empty()) fail(error);
    }
    before_commit();
    // The first pass commits the files that write on commit, the second the others, so a failure
    // in the first pass leaves the second's targets as they were.
    for (bool on_commit : {true, false}) {
        for (PendingFile& file : pending) {
            if (file.writes_on_commit() != on_commit) continue;
            std::string error = file.commit();
            if (!error.empty()) fail(error);
        }
    }
}
