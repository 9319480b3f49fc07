/*
 * Turns scenario text into a Scenario. ParseScenario splits the text into lines, drops a trailing
 * carriage return and everything from '#' on, skips blank lines, and hands each remaining line to
 * ParseLine. ParseLine picks a handler by the line's first word and fills the matching Scenario
 * fields. A rejected line is kept whole in errors and parsing carries on, so one bad line leaves
 * the others in effect. Numbers go through ParseNumber and its range-checked wrappers, and OBJECT
 * COMMAND CAP triples go through ParseCall. A command may be a name from kCommands or a plain
 * number, and CommandName maps a number back to its name.
 */
#include "app/camera/simulated/sim_scenario.h"

#include <cstdlib>
#include <sstream>

#include "app/camera/kavo_records.h"

namespace kavosim {

namespace {

// Links a word usable in scenario lines to its command number. ParseCommand and CommandName search
// kCommands from the front, so the first matching entry wins in both directions.
struct NamedCommand {
    const char* name;
    uint32_t command;
};

const NamedCommand kCommands[] = {
    {"poll", kKavoPoll},     {"open", kKavoOpen},       {"close", kKavoClose},
    {"count", kKavoCapabilityCount}, {"info", kKavoCapabilityInfo}, {"start", kKavoStart},
    {"set", kKavoSet},       {"get", kKavoGet},         {"default", kKavoGetDefault},
    {"array", kKavoGetArray}, {"after", kKavoAfterQueued}, {"abort", kKavoAbort},
    {"enumerate", kKavoEnumerate}, {"reset", kKavoReset},
};

// Accepts the whole token as a signed integer, with strtoll's base 0 choosing the base: "0x10"
// gives 16, "010" gives 8, and "12ms" fails on its trailing letters.
bool ParseNumber(const std::string& token, int64_t* out)
{
    // An empty token has to be refused here, because strtoll would leave end on the terminating
    // NUL and the check below would then accept it as 0.
    if (token.empty())
        return false;
    char* end = nullptr;
    const long long value = std::strtoll(token.c_str(), &end, 0);
    if (*end != '\0')
        return false;
    *out = value;
    return true;
}

// Narrows ParseNumber to the uint32_t range, so "-1" and "0x100000000" fail instead of wrapping.
// "0xFFFFFFFF" passes and equals kAnyCommand and kAnyCapability.
bool ParseUnsigned(const std::string& token, uint32_t* out)
{
    int64_t value = 0;
    if (!ParseNumber(token, &value) || value < 0 || value > 0xFFFFFFFFll)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

// Only validates the object word; ParseCall stores the string itself.
bool ParseObject(const std::string& token)
{
    return token == "module" || token == "source" || token == "item" || token == "image" || token == "thumbnail" ||
           token == "any";
}

// Reads OBJECT COMMAND CAP from wherever the stream stands, so callers read their own leading
// words first. On failure the call may be partly filled, and every caller then drops its local
// copy.
bool ParseCall(std::istringstream& in, ScenarioCall* call)
{
    std::string object, command, cap;
    if (!(in >> object >> command >> cap) || !ParseObject(object) || !ParseCommand(command, &call->command))
        return false;
    call->object = object;
    if (cap == "*") {
        call->capability = kAnyCapability;
        return true;
    }
    return ParseUnsigned(cap, &call->capability);
}

// A fail code is either one of the listed names or any signed 32-bit number, so "-124" and
// "0x7001" are both accepted.
bool ParseCode(const std::string& token, int32_t* code)
{
    static const struct {
        const char* name;
        int32_t code;
    } kNames[] = {{"busy", 148}, {"notfound", 134}, {"battery", 147}, {"card", 132}, {"shot", 128}, {"private", 0x7001}};
    for (const auto& named : kNames)
        if (token == named.name) {
            *code = named.code;
            return true;
        }
    int64_t value = 0;
    if (!ParseNumber(token, &value) || value < INT32_MIN || value > INT32_MAX)
        return false;
    *code = static_cast<int32_t>(value);
    return true;
}

// Chooses a branch by the line's first word, and each branch returns whether the rest of the line
// was acceptable. Several branches ignore words after the ones they read, and profile, trace,
// inbox and thumbnail store their next word unchecked. A first word matching no branch returns
// false.
bool ParseLine(const std::string& line, Scenario* s)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    if (word == "profile")
        return static_cast<bool>(in >> s->profile);
    if (word == "trace")
        return static_cast<bool>(in >> s->tracePath);
    if (word == "inbox")
        return static_cast<bool>(in >> s->inboxPath);
    // Each picture line appends to the list, so several lines give the camera several formats. A
    // format that is not jpeg, tiff or raw must be a number.
    if (word == "picture") {
        std::string format;
        ScenarioPicture picture;
        if (!(in >> format >> picture.path))
            return false;
        if (format == "jpeg")
            picture.format = kKavoFormatJpeg;
        else if (format == "tiff")
            picture.format = kKavoFormatTiff;
        else if (format == "raw")
            picture.format = kKavoFormatRaw;
        else if (!ParseUnsigned(format, &picture.format))
            return false;
        s->pictures.push_back(picture);
        return true;
    }
    if (word == "thumbnail")
        return static_cast<bool>(in >> s->thumbnailPath);
    if (word == "block") {
        std::string n;
        return in >> n && ParseUnsigned(n, &s->blockSize) && s->blockSize > 0;
    }
    // pollDelivery is assigned before the mode is checked, so an unknown mode leaves it false and
    // sends the line to errors.
    if (word == "delivery") {
        std::string mode;
        in >> mode;
        s->pollDelivery = mode == "poll";
        return mode == "poll" || mode == "sync";
    }
    // Accepts "complete now", "complete never" and "complete after N", each optionally led by a
    // command: "complete start after 3" gives command kKavoStart and polls 3. Without a command
    // the rule keeps kAnyCommand.
    if (word == "complete") {
        ScenarioCompletion rule;
        std::string token;
        if (!(in >> token))
            return false;
        // Any first word other than the three modes is taken as the command, and the word after it
        // becomes the mode.
        if (token != "now" && token != "never" && token != "after") {
            if (!ParseCommand(token, &rule.command) || !(in >> token))
                return false;
        }
        if (token == "never")
            rule.never = true;
        else if (token == "after") {
            std::string n;
            if (!(in >> n) || !ParseUnsigned(n, &rule.polls))
                return false;
        } else if (token != "now")
            return false;
        s->completions.push_back(rule);
        return true;
    }
    // One branch serves both words, and the word decides which field receives the number.
    if (word == "poll-interval" || word == "items") {
        std::string n;
        return in >> n && ParseUnsigned(n, word == "items" ? &s->items : &s->pollInterval);
    }
    if (word == "chart-number") {
        std::string n;
        return in >> n && ParseUnsigned(n, &s->chartNumber) && s->chartNumber > 0;
    }
    // A repeat always injects kKavoRepeat, and its count N comes before the call and is required.
    if (word == "repeat") {
        ScenarioInjection repeat;
        std::string n;
        repeat.code = kKavoRepeat;
        if (!(in >> n) || !ParseUnsigned(n, &repeat.times) || !ParseCall(in, &repeat.call))
            return false;
        s->repeats.push_back(repeat);
        return true;
    }
    if (word == "fail") {
        ScenarioInjection fail;
        std::string code, n;
        if (!(in >> code) || !ParseCode(code, &fail.code) || !ParseCall(in, &fail.call))
            return false;
        // When nothing follows the call, the read fails and times stays 0, meaning every time; a
        // word that is present but not a number rejects the line.
        if (in >> n && !ParseUnsigned(n, &fail.times))
            return false;
        s->fails.push_back(fail);
        return true;
    }
    // Everything before the first colon is read as words and everything after it as free text, so
    // the prompt may contain spaces. Example: "request 2 1 source open * caps : Insert card | Slot
    // B".
    if (word == "request") {
        ScenarioRequest request;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        std::istringstream head(line.substr(0, colon));
        std::string kind, answer, flag;
        // head starts again at the beginning of the line, so the word "request" has to be skipped
        // once more.
        head >> word;
        if (!(head >> kind >> answer) || !ParseUnsigned(kind, &request.kind) ||
            !ParseUnsigned(answer, &request.defaultAnswer) || !ParseCall(head, &request.call))
            return false;
        // The flags caps and disconnect may come in either order after the call; any other word
        // rejects the line.
        while (head >> flag) {
            if (flag == "caps")
                request.withCapabilities = true;
            else if (flag == "disconnect")
                request.disconnect = true;
            else
                return false;
        }
        // The text is split at its first '|' and both halves are trimmed of spaces only. Without a
        // bar, substr(0, npos) makes the whole text the prompt and detail stays empty.
        std::string text = line.substr(colon + 1);
        const size_t bar = text.find('|');
        auto trim = [](std::string t) {
            const size_t first = t.find_first_not_of(' ');
            const size_t last = t.find_last_not_of(' ');
            return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
        };
        request.prompt = trim(text.substr(0, bar));
        if (bar != std::string::npos)
            request.detail = trim(text.substr(bar + 1));
        s->requests.push_back(request);
        return true;
    }
    if (word == "disconnect") {
        ScenarioCall call;
        if (!ParseCall(in, &call))
            return false;
        s->disconnects.push_back(call);
        return true;
    }
    // Both words only set a flag; anything after them is ignored.
    if (word == "refuse-reset" || word == "absent") {
        (word == "absent" ? s->absent : s->refuseReset) = true;
        return true;
    }
    if (word == "fault") {
        std::string kind;
        in >> kind;
        if (kind == "duplicate-first")
            s->duplicateFirst = true;
        else if (kind == "past-total")
            s->pastTotal = true;
        else if (kind == "out-of-order")
            s->outOfOrder = true;
        else if (kind == "total-zero")
            s->totalZero = true;
        else if (kind == "ignored-first")
            s->ignoredFirst = true;
        else if (kind == "disconnect-after") {
            uint32_t k = 0;
            std::string n;
            // The upper limit keeps K inside int32_t, so the stored value is never negative,
            // unlike the field's default of -1.
            if (!(in >> n) || !ParseUnsigned(n, &k) || k > 0x7FFFFFFF)
                return false;
            s->disconnectAfterBlock = static_cast<int32_t>(k);
        } else
            return false;
        return true;
    }
    // Each bound must be a whole strtod number, so "1" and "2.5e1" pass. A later range line for
    // the same capability replaces the earlier one.
    if (word == "range") {
        std::string cap, lower, upper, steps, index;
        uint32_t id = 0;
        Scenario::RangeShape shape;
        char* end = nullptr;
        if (!(in >> cap >> lower >> upper >> steps >> index) || !ParseUnsigned(cap, &id) ||
            !ParseUnsigned(steps, &shape.steps) || !ParseUnsigned(index, &shape.index))
            return false;
        shape.lower = std::strtod(lower.c_str(), &end);
        if (*end)
            return false;
        shape.upper = std::strtod(upper.c_str(), &end);
        if (*end)
            return false;
        s->ranges[id] = shape;
        return true;
    }
    // Reads the hex two digits at a time: "bytes 5 0a1F" stores {0x0A, 0x1F}. An odd digit count
    // is rejected, and with no hex word the capability gets an empty list.
    if (word == "bytes") {
        std::string cap, hex;
        uint32_t id = 0;
        if (!(in >> cap) || !ParseUnsigned(cap, &id))
            return false;
        in >> hex;
        if (hex.size() % 2)
            return false;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < hex.size(); i += 2) {
            uint32_t byte = 0;
            // The "0x" prefix makes base 0 read the pair as hex, and a pair with a non-hex digit
            // leaves characters unread and fails.
            if (!ParseUnsigned("0x" + hex.substr(i, 2), &byte))
                return false;
            bytes.push_back(static_cast<uint8_t>(byte));
        }
        s->arrayBytes[id] = bytes;
        return true;
    }
    // capcount takes N and an optional object, and unterminated appends a capability, keeping
    // duplicates. elemsize, listcount and captype each take CAP N, and elemsize above 0xFFFF falls
    // through to the final else and is rejected.
    if (word == "malform") {
        std::string kind, a, b;
        uint32_t cap = 0, n = 0;
        in >> kind;
        if (kind == "capcount") {
            if (!(in >> a) || !ParseUnsigned(a, &s->capCount))
                return false;
            // If no object word follows, b stays empty and capCountObject becomes "any"; an object
            // word that is present must be valid.
            if (in >> b && !ParseObject(b))
                return false;
            s->capCountOverridden = true;
            s->capCountObject = b.empty() ? "any" : b;
            return true;
        }
        if (kind == "unterminated") {
            if (!(in >> a) || !ParseUnsigned(a, &cap))
                return false;
            s->unterminated.push_back(cap);
            return true;
        }
        if (!(in >> a >> b) || !ParseUnsigned(a, &cap) || !ParseUnsigned(b, &n))
            return false;
        if (kind == "elemsize" && n <= 0xFFFF)
            s->elementSizes[cap] = static_cast<uint16_t>(n);
        else if (kind == "listcount")
            s->listCounts[cap] = n;
        else if (kind == "captype")
            s->capTypes[cap] = n;
        else
            return false;
        return true;
    }
    return false;
}

}  // namespace

// Tries "*" first, then the names, then a plain number, so a number equal to a named command gives
// the same value as its name.
bool ParseCommand(const std::string& token, uint32_t* command)
{
    if (token == "*") {
        *command = kAnyCommand;
        return true;
    }
    for (const NamedCommand& named : kCommands)
        if (token == named.name) {
            *command = named.command;
            return true;
        }
    return ParseUnsigned(token, command);
}

// Reverse of ParseCommand: returns the first name listed for that number, or nullptr for a number
// without a name.
const char* CommandName(uint32_t command)
{
    for (const NamedCommand& named : kCommands)
        if (named.command == command)
            return named.name;
    return nullptr;
}

Scenario ParseScenario(const std::string& text)
{
    Scenario scenario;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Stripping the carriage return lets CRLF files parse the same way as LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // '#' ends the line wherever it appears, including inside a request's prompt text; with no
        // '#', substr keeps the whole line.
        const size_t hash = line.find('#');
        const std::string body = line.substr(0, hash);
        // Lines holding only spaces or tabs after the comment is cut off are skipped rather than
        // reported.
        if (body.find_first_not_of(" \t") == std::string::npos)
            continue;
        // errors stores the original line, comment included, not the trimmed body.
        if (!ParseLine(body, &scenario))
            scenario.errors.push_back(line);
    }
    return scenario;
}

}  // namespace kavosim
