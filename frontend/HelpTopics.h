// The topics of the help book as the Windows program needs them without
// opening the book: the page of each context number, and the title and text
// that a control's pop-up shows. The table is written at build time from the
// same contents and pages as the book (frontend/help/helpbook.py).
#ifndef TOLVANE_HELP_TOPICS_H
#define TOLVANE_HELP_TOPICS_H

#include <cstddef>
#include <cstdint>

struct HelpTopic {
    std::uint32_t context;
    const char* page;  // within the book
    const char* title;
    const char* text;  // paragraphs apart by an empty line
};

extern const HelpTopic kHelpTopics[];
extern const std::size_t kHelpTopicCount;

// The topic of `context`, or null when the book has none.
inline const HelpTopic* findHelpTopic(std::uint32_t context) {
    for (std::size_t i = 0; i < kHelpTopicCount; ++i)
        if (kHelpTopics[i].context == context)
            return &kHelpTopics[i];
    return nullptr;
}

#endif
