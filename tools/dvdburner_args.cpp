/*
 * Reads the tool's command line into a Job and edits the authoring XML as text, without an XML
 * parser. rewriteAuthoringXml walks from one "<" to the next, copies comments, character data and
 * processing instructions whole, and hands the inside of each video tag to rewriteVideoTag. That
 * drops the widescreen attribute where it stands beside a 4:3 aspect; all other bytes come out
 * unchanged, malformed input included.
 */
#include "dvdburner_args.h"

#include "toolcommon.h"

namespace dvdburner
{

std::optional<Job> parse(const std::vector<std::string>& args, std::string* error)
{
    Job job;
    // No plain words, and an option without its value is an unexpected argument like any other.
    const tools::ArgumentRules rules{
        {{"-o", tools::storeIn(&job.dvdFolder)}, {"-x", tools::storeIn(&job.xml)}}, nullptr, {}};
    // The rules write through pointers into job, so job has to outlive this call.
    if (!tools::readArguments(args, rules, error)) return std::nullopt;
    // An option that was not given leaves its field empty, so a missing option and an empty value
    // are refused alike.
    if (job.dvdFolder.empty() || job.xml.empty())
        return tools::refuse(error, "usage: dvdburner -o DVD_FOLDER -x XML");
    return job;
}

namespace
{

// The views point into the tag's text, which must outlive the attribute.
struct Attribute {
    std::string_view name, value;
    size_t begin = 0, end = 0; // the attribute's bytes in the tag, its leading blanks included
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The attributes of the tag text between "<video" and its ">"; stops at anything malformed.
std::vector<Attribute> attributes(std::string_view tag)
{
    std::vector<Attribute> found;
    size_t pos = 0;
    while (pos < tag.size()) {
        Attribute attribute;
        attribute.begin = pos;
        while (pos < tag.size() && isBlank(tag[pos]))
            ++pos;
        size_t nameStart = pos;
        // A "/" ends a name too, so the slash of a self-closing tag gives an empty name and ends
        // the list.
        while (pos < tag.size() && !isBlank(tag[pos]) && tag[pos] != '=' && tag[pos] != '/')
            ++pos;
        if (pos == nameStart) break;
        attribute.name = tag.substr(nameStart, pos - nameStart);
        while (pos < tag.size() && isBlank(tag[pos]))
            ++pos;
        if (pos >= tag.size() || tag[pos] != '=') break;
        ++pos;
        while (pos < tag.size() && isBlank(tag[pos]))
            ++pos;
        if (pos >= tag.size() || (tag[pos] != '\'' && tag[pos] != '"')) break;
        char quote = tag[pos++];
        size_t close = tag.find(quote, pos);
        if (close == std::string_view::npos) break;
        attribute.value = tag.substr(pos, close - pos);
        pos = close + 1;
        // end lies just past the closing quote, so the blanks that follow belong to the next
        // attribute.
        attribute.end = pos;
        found.push_back(attribute);
    }
    return found;
}

std::string rewriteVideoTag(std::string_view tag)
{
    std::vector<Attribute> list = attributes(tag);
    const Attribute* aspect = nullptr;
    const Attribute* widescreen = nullptr;
    // When a name occurs twice, the last one counts. The pointers stay good because list no longer
    // changes.
    for (const Attribute& attribute : list) {
        if (attribute.name == "aspect") aspect = &attribute;
        if (attribute.name == "widescreen") widescreen = &attribute;
    }
    if (!aspect || aspect->value != "4:3" || !widescreen ||
        (widescreen->value != "nopanscan" && widescreen->value != "noletterbox"))
        return std::string(tag);
    // Cutting from begin takes the leading blanks along: aspect="4:3" widescreen="nopanscan"
    // format="pal" becomes aspect="4:3" format="pal", with one blank between them.
    std::string kept(tag.substr(0, widescreen->begin));
    kept.append(tag.substr(widescreen->end));
    return kept;
}

// Where a comment, character data or processing instruction that starts at open ends; npos when
// none starts there.
size_t verbatimEnd(std::string_view xml, size_t open)
{
    static constexpr std::pair<std::string_view, std::string_view> kVerbatim[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (auto [start, stop] : kVerbatim) {
        if (xml.substr(open, start.size()) != start) continue;
        // The search starts behind the opening mark, so the dashes of "<!--" cannot also serve as
        // those of "-->".
        size_t end = xml.find(stop, open + start.size());
        // Without its closing mark the section takes the rest of the text, which is then copied as
        // it stands.
        return end == std::string_view::npos ? xml.size() : end + stop.size();
    }
    return std::string_view::npos;
}

// The ">" that closes the tag opened at open; quoted attribute values may hold ">".
size_t tagEnd(std::string_view xml, size_t open)
{
    // The quote character that is open, or 0 outside a value; the other kind of quote inside a
    // value is plain text.
    char quote = 0;
    for (size_t pos = open + 1; pos < xml.size(); ++pos) {
        char c = xml[pos];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '>') {
            return pos;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::string rewriteAuthoringXml(std::string_view xml)
{
    static constexpr std::string_view kVideo = "<video";
    std::string out;
    // The rewrite only removes bytes, so the input's size is enough.
    out.reserve(xml.size());
    size_t pos = 0;
    while (pos < xml.size()) {
        size_t open = xml.find('<', pos);
        if (open == std::string_view::npos) break;
        out.append(xml.substr(pos, open - pos));
        pos = open;
        // This comes before the tag search, because a comment may hold quotes, ">" or a whole
        // video tag that must not be taken for markup.
        if (size_t end = verbatimEnd(xml, open); end != std::string_view::npos) {
            out.append(xml.substr(open, end - open));
            pos = end;
            continue;
        }
        size_t close = tagEnd(xml, open);
        // pos is still at this "<", so the append after the loop copies the unclosed tag and all
        // behind it.
        if (close == std::string_view::npos) break;
        std::string_view tag = xml.substr(open, close - open);
        // The character after the name is checked so that a longer name such as "<videos" does not
        // match; "<video>", "<video/>" and "<video " do.
        bool isVideo =
            tag.substr(0, kVideo.size()) == kVideo &&
            (tag.size() == kVideo.size() || isBlank(tag[kVideo.size()]) || tag[kVideo.size()] == '/');
        if (isVideo) {
            out.append(kVideo);
            out.append(rewriteVideoTag(tag.substr(kVideo.size())));
        } else {
            out.append(tag);
        }
        // The ">" is not part of tag; it goes out with the text before the next "<", or with the
        // rest at the end.
        pos = close;
    }
    out.append(xml.substr(pos));
    return out;
}

} // namespace dvdburner
