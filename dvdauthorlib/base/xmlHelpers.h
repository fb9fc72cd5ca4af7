// Typed attribute reads, one-call tag builders, sibling walks over tags, and whole-file load and
// save with the conversion between the system encoding and UTF-8.
#pragma once

#include "libxode.h"

// The attribute's decimal value; def when it is missing or empty.
int xmlnode_get_attrib_int(xmlnode_t* node, const char* name, int def);
// An attribute "red,green,blue" as 0x00BBGGRR (each number cut to 8 bits); def when it is missing
// or does not hold three numbers.
unsigned int xmlnode_get_attrib_clr(xmlnode_t* node, const char* name, unsigned int def);
void xmlnode_put_attrib_int(xmlnode_t* node, const char* name, int value);
// The decimal value of the text of the tag found by path; def when the tag is missing or its
// text empty.
long xmlnode_get_tag_int(xmlnode_t* node, const char* path, long def);

// The first later sibling named name; never node itself. Null when there is none.
xmlnode_t* xmlnode_get_nextsibling_byname(xmlnode_t* node, const char* name);
// The first child / next sibling that has a name (character data skipped); null when none.
xmlnode_t* xmlnode_get_firstchild_ex(xmlnode_t* node);
xmlnode_t* xmlnode_get_nextsibling_ex(xmlnode_t* node);

// Appends text as character data and returns the new node; a null or empty text adds nothing and
// returns node itself.
xmlnode_t* xmlnode_set_data(xmlnode_t* node, const char* text);
// A new child tag filled through xmlnode_set_data; returns what that returns.
xmlnode_t* xmlnode_insert_textchild(xmlnode_t* parent, const char* tag, const char* text);
// New child tags, returned: with one attribute; with text (none for null); with copies of node and
// every sibling after it.
xmlnode_t* xmlnode_insert_tag_with_attrib(xmlnode_t* parent, const char* tag, const char* attrib,
                                          const char* value);
xmlnode_t* xmlnode_insert_tag_with_data(xmlnode_t* parent, const char* tag, const char* text);
xmlnode_t* xmlnode_insert_tag_with_node(xmlnode_t* parent, const char* tag, xmlnode_t* node);

// Reads a file in the system encoding and parses it; the root, or null when the file cannot be
// read, is empty, cannot be converted or does not parse. Free the tree with xmlnode_free.
xmlnode_t* xmlnode_load_file(const char* path);

// Writes the serialised tree (no XML declaration) to path, in the system encoding unless keepUtf8
// is set; text the system encoding cannot hold whole is written as UTF-8. The file is replaced
// only once the whole text is written.
// 0 on success; -1 when the tree gives no text; -2 when the file cannot be created; -3 when it
// cannot be written whole (path is then left as it was).
int xmlnode_write_file(xmlnode_t* node, const char* path, bool keepUtf8);
