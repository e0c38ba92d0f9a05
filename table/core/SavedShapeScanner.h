#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zw {

// Reads an analysis file of the shape AnalysisFileWriter saves straight from its text, one
// element after the other, without building a tree:
//
//   <?xml version="1.0" encoding="..."?>            (may be left out)
//   <CONFIG>
//     <grid version="...">
//       <saveoptions create="..." position="..." content="..."/>
//       <content>                                     (the content may be left out)
//         <cells cellcount="...">
//           <cellK column="..." row="..." text="..."/>  (any number of these)
//         </cells>
//       </content>
//     </grid>
//   </CONFIG>
//
// with any whitespace between the tags and between the attributes, each attribute in
// double quotes and in this order. Any other text, well-formed or not, is "another shape":
// what it holds is left to the full parse, which places its faults.
//
// The text must have passed CheckedXmlDocument::checkCharacters(): no byte 0 in it. A
// value is taken as the parser takes it, every byte up to the closing quote; one whose
// character references do not all stand for characters makes another shape. The scanner
// writes a 0 over the closing quote of every "text" value it hands out, so that the value
// stands 0-terminated where it is, as the parser leaves its values; restore() puts them
// back.
class SavedShapeScanner
{
public:
    SavedShapeScanner(char *text, std::size_t size);

    // The raw values of the elements above the entries.
    struct Head
    {
        std::string_view version;                  // of <grid>
        std::string_view content;                  // of <saveoptions>
        std::optional<std::string_view> cellCount; // of <cells>; none without <content>
    };

    // One <cellK .../>: its name and raw values; text is 0-terminated in the text.
    struct Entry
    {
        std::string_view name;
        std::string_view column;
        std::string_view row;
        const char *text = nullptr;
    };

    enum class Step { Entry, End, OtherShape };

    // Reads up to the first entry; false for another shape.
    bool readHead(Head &head);

    // After readHead(): the next entry, or End once "</CONFIG>" and nothing but whitespace
    // to the end of the text are read.
    Step next(Entry &entry);

    // Puts back every closing quote the scan replaced by a 0.
    void restore();

private:
    bool take(std::string_view literal);
    bool takeAfterSpace(std::string_view literal);
    bool takeSpace();
    void skipSpace();
    bool takeQuoted(std::string_view &value);
    bool takeAttribute(std::string_view name, std::string_view &value);

    char *const m_text;
    const std::size_t m_size;
    std::size_t m_at = 0;
    bool m_inCells = false;
    bool m_wroteZeros = false;
};

} // namespace zw
