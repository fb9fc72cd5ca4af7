// XML node trees living in memory pools, with path lookup, copying, serialisation and parsing.
#pragma once

#include "libxode/pool.h"

#include <cstddef>
#include <cstdint>

enum : uint16_t {
    NTYPE_TAG = 0,
    NTYPE_ATTRIB = 1,
    NTYPE_CDATA = 2,
};

struct xmlnode_t {
    char* name;            // tag or attribute name; null for character data
    uint16_t type;         // NTYPE_TAG, NTYPE_ATTRIB or NTYPE_CDATA
    char* data;            // attribute value or character data (zero-ended); null for a tag
    int data_sz;           // bytes in data
    int complete;          // 1 once the parser has read the tag's end tag
    pool p;                // the pool this node and its subtree live in
    xmlnode_t* parent;     // null for roots and for attributes
    xmlnode_t* firstchild; // children in document order; for an attribute, a stored pointer
    xmlnode_t* lastchild;
    xmlnode_t* prev;
    xmlnode_t* next;
    xmlnode_t* firstattrib; // attribute chain, linked through prev and next
    xmlnode_t* lastattrib;
};

// Null arguments give null, 0 or nothing unless said otherwise.

xmlnode_t* xmlnode_new_tag(const char* name); // a root in a new pool with 1024-byte heaps
xmlnode_t* xmlnode_new_tag_pool(pool p, const char* name);
xmlnode_t* xmlnode_insert_tag(xmlnode_t* parent, const char* name); // appended as the last child
// Appends a character-data child holding a copy of `size` bytes; size -1 means strlen(text).
xmlnode_t* xmlnode_insert_cdata(xmlnode_t* parent, const char* text, unsigned int size);
// Replaces the value of the attribute of that name, or appends a new attribute.
void xmlnode_put_attrib(xmlnode_t* owner, const char* name, const char* value);
char* xmlnode_get_attrib(xmlnode_t* owner, const char* name); // the value, or null
// Stores / fetches an arbitrary pointer under an attribute name.
void xmlnode_put_vattrib(xmlnode_t* owner, const char* name, void* value);
void* xmlnode_get_vattrib(xmlnode_t* owner, const char* name);
void xmlnode_put_expat_attribs(xmlnode_t* owner, const char** atts); // null-ended name, value pairs

// First child tag matching a path: "tag", "tag=text", "tag?attr", "tag?attr=value", "tag/rest";
// an empty tag part in the = and ? forms matches any tag. Null when none matches.
xmlnode_t* xmlnode_get_tag(xmlnode_t* parent, const char* path);
char* xmlnode_get_tag_data(xmlnode_t* parent, const char* path);

xmlnode_t* xmlnode_get_firstattrib(xmlnode_t* node);
xmlnode_t* xmlnode_get_firstchild(xmlnode_t* node);
xmlnode_t* xmlnode_get_lastchild(xmlnode_t* node);
xmlnode_t* xmlnode_get_nextsibling(xmlnode_t* node);
xmlnode_t* xmlnode_get_prevsibling(xmlnode_t* node);
xmlnode_t* xmlnode_get_parent(xmlnode_t* node);
char* xmlnode_get_name(xmlnode_t* node);
pool xmlnode_pool(xmlnode_t* node);
int xmlnode_get_type(xmlnode_t* node); // -1 for null
int xmlnode_has_children(xmlnode_t* node);
int xmlnode_has_attribs(xmlnode_t* node);
// A tag's first character-data text, or an attribute's or character data's own data; adjacent
// character-data siblings are merged into one first.
char* xmlnode_get_data(xmlnode_t* node);
int xmlnode_get_datasz(xmlnode_t* node); // character data only (after merging); 0 otherwise

void xmlnode_hide(xmlnode_t* child); // unlinks a child from its parent and siblings
void xmlnode_hide_attrib(xmlnode_t* owner, const char* name);

// Appends copies of node and every sibling after it: attributes go on the parent, character
// data is copied, tags deep.
void xmlnode_insert_node(xmlnode_t* parent, xmlnode_t* node);
xmlnode_t* xmlnode_insert_tag_node(xmlnode_t* parent, xmlnode_t* node); // deep copy; returns it
xmlnode_t* xmlnode_dup(xmlnode_t* node);                                // deep copy of a tag in a new pool
xmlnode_t* xmlnode_dup_pool(pool p, xmlnode_t* node);                   // deep copy of a tag in p
xmlnode_t* xmlnode_wrap(xmlnode_t* node, const char* name);             // new tag holding node as only child
int xmlnode_cmp(xmlnode_t* a, xmlnode_t* b); // 0 when the sibling chains are equal, else -1

void xmlnode_free(xmlnode_t* node); // frees the node's whole pool
char* xmlnode_free_cdata(xmlnode_t* node);

// The tag and its subtree as XML text in the node's pool: no declaration, no added white space,
// attributes in order and in single quotes, empty-element tags for childless tags, text and values
// escaped. Null when node is not a tag.
char* xmlnode2str(xmlnode_t* node);
char* xmlnode2tstr(xmlnode_t* node); // the same followed by a line feed

// Parses len bytes of XML; the root, or null on a parse error. External entities are refused.
xmlnode_t* xmlnode_str(const char* text, int len);
// Parses a file; the root, or null when it cannot be opened, read or parsed.
xmlnode_t* xmlnode_file(const char* path);
// The first parse error of a file as "%s at line %d and column %d", in a static buffer (not
// thread-safe); "no file specified", "unable to open file" or "no error" otherwise.
char* xmlnode_file_borked(const char* path);
// Writes the serialised tree to path through a private temporary file beside it, renamed over
// path when complete (an existing device or pipe is written in place). 1 on success, -1 on any
// failure, in which case path is left as it was and no temporary file remains.
int xmlnode2file(const char* path, xmlnode_t* node);

// Replaces path with exactly len bytes of data, as xmlnode2file does. 0 on success, -1 on failure.
int xode_replace_file(const char* path, const char* data, size_t len);
