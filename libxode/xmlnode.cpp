// The node tree: building, lookup, copying, comparison and serialisation.
#include "libxode/xmlnode.h"

#include <climits>
#include <cstring>
#include <string>

namespace
{

constexpr int kNodeHeapBytes = 1024; // heap block size of a tree's pool

// Links and data are not set here: the code counts on pmalloco handing out zeroed memory, so that
// a fresh node starts with null links. A null pool or an unknown type gives null.
xmlnode_t* new_node(pool p, const char* name, uint16_t type)
{
    if (!p || type > NTYPE_CDATA) return nullptr;
    auto* node = static_cast<xmlnode_t*>(pmalloco(p, sizeof(xmlnode_t)));
    if (type != NTYPE_CDATA) node->name = pstrdup(p, name);
    node->type = type;
    node->p = p;
    return node;
}

// Appends a node of the given type to the parent's children or attributes.
xmlnode_t* insert_new(xmlnode_t* parent, const char* name, uint16_t type)
{
    // This check is what makes the public insert functions return null for a null parent or one
    // that is not a tag.
    if (!parent || parent->type != NTYPE_TAG) return nullptr;
    xmlnode_t* node = new_node(parent->p, name, type);
    if (type == NTYPE_ATTRIB) {
        // Attributes and children are separate lists that use the same prev and next fields. An
        // attribute gets no parent pointer, so unlinking it needs its owner.
        node->prev = parent->lastattrib;
        if (parent->lastattrib)
            parent->lastattrib->next = node;
        else
            parent->firstattrib = node;
        parent->lastattrib = node;
    } else {
        node->parent = parent;
        node->prev = parent->lastchild;
        if (parent->lastchild)
            parent->lastchild->next = node;
        else
            parent->firstchild = node;
        parent->lastchild = node;
    }
    return node;
}

// Returns the first match in sibling order. The type is tested first, so the null name of a text
// node is not compared.
xmlnode_t* search(xmlnode_t* first, const char* name, uint16_t type)
{
    for (xmlnode_t* node = first; node; node = node->next)
        if (node->type == type && j_strcmp(node->name, name) == 0) return node;
    return nullptr;
}

xmlnode_t* find_attrib(xmlnode_t* owner, const char* name)
{
    if (!owner || !name || owner->type != NTYPE_TAG) return nullptr;
    return search(owner->firstattrib, name, NTYPE_ATTRIB);
}

// Joins a character-data node with the character-data siblings that follow it.
void merge_cdata(xmlnode_t* node)
{
    if (node->type != NTYPE_CDATA || !node->next || node->next->type != NTYPE_CDATA) return;
    // Summed in a wider type, since several int sizes together can exceed an int.
    long long total = 0;
    xmlnode_t* after = node;
    for (; after && after->type == NTYPE_CDATA; after = after->next)
        total += after->data_sz;
    // The terminator needs one more byte, so a total of INT_MAX would overflow the int size below.
    // The pieces then stay separate.
    if (total >= INT_MAX) return;
    auto* joined = static_cast<char*>(pmalloc(node->p, static_cast<int>(total) + 1));
    char* end = joined;
    // Walks the old next links, so these must stay untouched until the bytes are copied. For "ab",
    // "cd" and "e" the total is 5 and 6 bytes are allocated.
    for (xmlnode_t* piece = node; piece != after; piece = piece->next) {
        if (piece->data_sz > 0) {
            memcpy(end, piece->data, piece->data_sz);
            end += piece->data_sz;
        }
    }
    *end = '\0';
    node->data = joined;
    node->data_sz = static_cast<int>(total);
    // Drops the joined pieces from the list; their memory stays in the pool until the tree is
    // freed.
    node->next = after;
    // If the run was at the end, lastchild still names a dropped piece and must move to this node,
    // or the next insert would hang on a node outside the list.
    if (after)
        after->prev = node;
    else if (node->parent)
        node->parent->lastchild = node;
}

bool is_self_or_ancestor(const xmlnode_t* candidate, const xmlnode_t* node)
{
    for (; node; node = node->parent)
        if (node == candidate) return true;
    return false;
}

// Both lists go through xmlnode_insert_node, which ignores a null chain, so a tag without
// attributes or children needs no special case. Together with xmlnode_insert_tag_node this forms
// the recursion that copies a subtree.
void copy_tag_contents(xmlnode_t* to, xmlnode_t* from)
{
    xmlnode_insert_node(to, from->firstattrib);
    xmlnode_insert_node(to, from->firstchild);
}

// Leaves the start tag open: xmlnode2str ends it once it knows whether there are children. Values
// stand in single quotes, so strescape has to cover that character too.
void add_open_tag(spool s, xmlnode_t* tag)
{
    spooler(s, "<", tag->name, s);
    for (xmlnode_t* attrib = tag->firstattrib; attrib; attrib = attrib->next)
        spooler(s, " ", attrib->name, "='", strescape(s->p, attrib->data), "'", s);
}

} // namespace

xmlnode_t* xmlnode_new_tag(const char* name)
{
    if (!name) return nullptr;
    return new_node(_pool_new_heap(kNodeHeapBytes), name, NTYPE_TAG);
}

// The tree lives as long as the caller's pool. Calling xmlnode_free on it releases that whole
// pool, along with whatever else was taken from it.
xmlnode_t* xmlnode_new_tag_pool(pool p, const char* name)
{
    if (!name) return nullptr;
    return new_node(p, name, NTYPE_TAG);
}

xmlnode_t* xmlnode_insert_tag(xmlnode_t* parent, const char* name)
{
    if (!name) return nullptr;
    return insert_new(parent, name, NTYPE_TAG);
}

xmlnode_t* xmlnode_insert_cdata(xmlnode_t* parent, const char* text, unsigned int size)
{
    if (!text) return nullptr;
    // strnlen stops at INT_MAX, so a longer text yields exactly that value and is refused by the
    // next check.
    if (size == static_cast<unsigned int>(-1)) size = static_cast<unsigned int>(strnlen(text, INT_MAX));
    // data_sz is an int and one extra byte is allocated for the terminator, so INT_MAX - 1 is the
    // largest size that fits.
    if (size >= static_cast<unsigned int>(INT_MAX)) return nullptr;
    xmlnode_t* node = insert_new(parent, nullptr, NTYPE_CDATA);
    if (!node) return nullptr;
    node->data = static_cast<char*>(pmalloc(node->p, static_cast<int>(size) + 1));
    memcpy(node->data, text, size);
    node->data[size] = '\0';
    node->data_sz = static_cast<int>(size);
    return node;
}

void xmlnode_put_attrib(xmlnode_t* owner, const char* name, const char* value)
{
    if (!owner || !name || !value || owner->type != NTYPE_TAG) return;
    xmlnode_t* attrib = find_attrib(owner, name);
    if (!attrib) attrib = insert_new(owner, name, NTYPE_ATTRIB);
    // A repeated name gets its new value in the existing node, which keeps its place in the
    // written order. The old value stays in the pool, so pointers handed out earlier still show
    // the old text.
    attrib->data = pstrdup(owner->p, value);
    attrib->data_sz = j_strlen(attrib->data);
}

char* xmlnode_get_attrib(xmlnode_t* owner, const char* name)
{
    xmlnode_t* attrib = find_attrib(owner, name);
    return attrib ? attrib->data : nullptr;
}

// Keeps the address in the firstchild field of the attribute, so that field is not a node there
// and must not be walked. An existing attribute keeps its text; a new one gets an empty text.
void xmlnode_put_vattrib(xmlnode_t* owner, const char* name, void* value)
{
    xmlnode_t* attrib = find_attrib(owner, name);
    if (!attrib) {
        xmlnode_put_attrib(owner, name, "");
        attrib = find_attrib(owner, name);
    }
    if (attrib) attrib->firstchild = static_cast<xmlnode_t*>(value);
}

void* xmlnode_get_vattrib(xmlnode_t* owner, const char* name)
{
    xmlnode_t* attrib = find_attrib(owner, name);
    return attrib ? attrib->firstchild : nullptr;
}

void xmlnode_put_expat_attribs(xmlnode_t* owner, const char** atts)
{
    if (!owner || !atts) return;
    // Names and values alternate and a null ends the list. For {"a", "1", "b", "2", null} i is 0
    // and 2, and at 4 the null name stops the loop before the slot after it is read.
    for (int i = 0; atts[i] && atts[i + 1]; i += 2)
        xmlnode_put_attrib(owner, atts[i], atts[i + 1]);
}

// Searches the children for a plain name, tag=text, tag?attr, tag?attr=value or tag/rest.
// Whichever mark comes first decides the form. "box/item?kind=c" is split at the slash, and the
// inner call then sees "item?kind=c".
xmlnode_t* xmlnode_get_tag(xmlnode_t* parent, const char* path)
{
    if (!parent || !path || !*path || !parent->firstchild) return nullptr;
    const char* slash = strchr(path, '/');
    const char* qmark = strchr(path, '?');
    const char* equals = strchr(path, '=');
    if (!slash && !qmark && !equals) return search(parent->firstchild, path, NTYPE_TAG);

    // True when a is present and b is absent or further right.
    auto before = [](const char* a, const char* b) { return a && (!b || a < b); };

    if (before(equals, slash) && before(equals, qmark)) { // tag=text
        std::string tag(path, equals);
        const char* text = equals + 1;
        for (xmlnode_t* child = parent->firstchild; child; child = child->next) {
            // An empty tag, as in "=two", lets any tag name pass.
            if (child->type != NTYPE_TAG || (!tag.empty() && tag != child->name)) continue;
            // Compares the first run of text in the child and joins its pieces on the way, so a
            // lookup can change the child list.
            if (j_strcmp(xmlnode_get_data(child), text) == 0) return child;
        }
        return nullptr;
    }

    if (before(qmark, slash)) { // tag?attr or tag?attr=value
        std::string tag(path, qmark);
        std::string attr(qmark + 1);
        std::string value;
        bool withValue = false;
        if (size_t eq = attr.find('='); eq != std::string::npos) {
            // For "kind=b" eq is 4, so value becomes "b" before attr is cut to "kind". Cutting
            // first would lose the value.
            value = attr.substr(eq + 1);
            attr.resize(eq);
            withValue = true;
        }
        for (xmlnode_t* child = parent->firstchild; child; child = child->next) {
            if (child->type != NTYPE_TAG || (!tag.empty() && tag != child->name)) continue;
            const char* found = xmlnode_get_attrib(child, attr.c_str());
            // withValue keeps "kind", which asks for presence, apart from "kind=", which asks for
            // an empty value.
            if (found && (!withValue || value == found)) return child;
        }
        return nullptr;
    }

    // slash is not null here: without one, one of the two branches above has already returned.
    std::string tag(path, slash); // tag/rest
    for (xmlnode_t* child = parent->firstchild; child; child = child->next) {
        if (child->type != NTYPE_TAG || tag != child->name) continue;
        // A miss inside this child moves on to the next one with the same name. The recursion is
        // as deep as the path has steps, however deep the tree is.
        if (xmlnode_t* found = xmlnode_get_tag(child, slash + 1)) return found;
    }
    return nullptr;
}

char* xmlnode_get_tag_data(xmlnode_t* parent, const char* path)
{
    return xmlnode_get_data(xmlnode_get_tag(parent, path));
}

xmlnode_t* xmlnode_get_firstattrib(xmlnode_t* node)
{
    return node ? node->firstattrib : nullptr;
}

xmlnode_t* xmlnode_get_firstchild(xmlnode_t* node)
{
    return node ? node->firstchild : nullptr;
}

xmlnode_t* xmlnode_get_lastchild(xmlnode_t* node)
{
    return node ? node->lastchild : nullptr;
}

// Serves attributes as well, since they use the same link. For text, the neighbour can be a
// further piece of the same run until a read joins them.
xmlnode_t* xmlnode_get_nextsibling(xmlnode_t* node)
{
    return node ? node->next : nullptr;
}

xmlnode_t* xmlnode_get_prevsibling(xmlnode_t* node)
{
    return node ? node->prev : nullptr;
}

xmlnode_t* xmlnode_get_parent(xmlnode_t* node)
{
    return node ? node->parent : nullptr;
}

char* xmlnode_get_name(xmlnode_t* node)
{
    return node ? node->name : nullptr;
}

pool xmlnode_pool(xmlnode_t* node)
{
    return node ? node->p : nullptr;
}

int xmlnode_get_type(xmlnode_t* node)
{
    return node ? node->type : -1;
}

int xmlnode_has_children(xmlnode_t* node)
{
    return node && node->firstchild ? 1 : 0;
}

int xmlnode_has_attribs(xmlnode_t* node)
{
    return node && node->firstattrib ? 1 : 0;
}

// For a tag this is the first run of text directly below it: with "x", a child tag and then "y",
// the result is "x". For an attribute it is the value. The pointer leads into the tree and is not
// a copy.
char* xmlnode_get_data(xmlnode_t* node)
{
    if (!node) return nullptr;
    if (node->type == NTYPE_TAG) {
        for (xmlnode_t* child = node->firstchild; child; child = child->next)
            if (child->type == NTYPE_CDATA) {
                merge_cdata(child);
                return child->data;
            }
        return nullptr;
    }
    merge_cdata(node);
    return node->data;
}

int xmlnode_get_datasz(xmlnode_t* node)
{
    if (!node || node->type != NTYPE_CDATA) return 0;
    merge_cdata(node);
    return node->data_sz;
}

void xmlnode_hide(xmlnode_t* child)
{
    if (!child || child->type == NTYPE_ATTRIB) return;
    if (child->prev) child->prev->next = child->next;
    if (child->next) child->next->prev = child->prev;
    if (xmlnode_t* parent = child->parent) {
        if (parent->firstchild == child) parent->firstchild = child->next;
        if (parent->lastchild == child) parent->lastchild = child->prev;
    }
    // Cleared last, since the steps above still need the links. The node stays in the pool and can
    // be linked again, as xmlnode_wrap does.
    child->parent = child->prev = child->next = nullptr;
}

void xmlnode_hide_attrib(xmlnode_t* owner, const char* name)
{
    xmlnode_t* attrib = find_attrib(owner, name);
    if (!attrib) return;
    if (attrib->prev) attrib->prev->next = attrib->next;
    if (attrib->next) attrib->next->prev = attrib->prev;
    // The owner's ends must move as well, or the next insert would attach to the hidden attribute.
    if (owner->firstattrib == attrib) owner->firstattrib = attrib->next;
    if (owner->lastattrib == attrib) owner->lastattrib = attrib->prev;
    attrib->prev = attrib->next = nullptr;
}

// Copies node and the siblings after it. Attributes replace those of the same name in the parent,
// while text and tags are appended.
void xmlnode_insert_node(xmlnode_t* parent, xmlnode_t* node)
{
    if (!parent || !node) return;
    // The chain may be the parent's own children: stop at its end as it is now.
    xmlnode_t* last = node;
    while (last->next)
        last = last->next;
    for (;; node = node->next) {
        switch (node->type) {
        case NTYPE_ATTRIB:
            xmlnode_put_attrib(parent, node->name, node->data);
            break;
        case NTYPE_CDATA:
            xmlnode_insert_cdata(parent, node->data, node->data_sz);
            break;
        case NTYPE_TAG:
            xmlnode_insert_tag_node(parent, node);
            break;
        }
        // Tested before stepping on, because the copy may have given last a new sibling. With a
        // single child copied into its own parent, the loop ends after one round.
        if (node == last) break;
    }
}

xmlnode_t* xmlnode_insert_tag_node(xmlnode_t* parent, xmlnode_t* node)
{
    if (!parent || !node || node->type != NTYPE_TAG) return nullptr;
    if (is_self_or_ancestor(node, parent)) {
        // Copying a tag into itself would copy the copy as it grows: copy a snapshot instead.
        xmlnode_t* snapshot = xmlnode_dup(node);
        // The snapshot is a tree of its own, so this inner call takes the normal path. Names and
        // text are copied into the parent's pool, which is why the snapshot can be freed right
        // after.
        xmlnode_t* copy = xmlnode_insert_tag_node(parent, snapshot);
        xmlnode_free(snapshot);
        return copy;
    }
    xmlnode_t* copy = xmlnode_insert_tag(parent, node->name);
    if (copy) copy_tag_contents(copy, node);
    return copy;
}

// The copy gets its own pool and no parent, and siblings of node are left out. Addresses stored by
// xmlnode_put_vattrib are not carried over, just the text beside them.
xmlnode_t* xmlnode_dup(xmlnode_t* node)
{
    if (!node || node->type != NTYPE_TAG) return nullptr;
    xmlnode_t* copy = xmlnode_new_tag(node->name);
    copy_tag_contents(copy, node);
    return copy;
}

xmlnode_t* xmlnode_dup_pool(pool p, xmlnode_t* node)
{
    if (!node || node->type != NTYPE_TAG) return nullptr;
    xmlnode_t* copy = xmlnode_new_tag_pool(p, node->name);
    if (copy) copy_tag_contents(copy, node);
    return copy;
}

xmlnode_t* xmlnode_wrap(xmlnode_t* node, const char* name)
{
    if (!node || !name || node->type == NTYPE_ATTRIB) return nullptr;
    xmlnode_t* wrapper = xmlnode_new_tag_pool(node->p, name);
    // Must come before the linking below, since it clears the node's parent and repairs the list
    // it leaves. The wrapper is not put in the node's old place.
    xmlnode_hide(node);
    wrapper->firstchild = wrapper->lastchild = node;
    node->parent = wrapper;
    return wrapper;
}

// Compares two sibling chains to their ends, subtrees included, so siblings after a and b count
// too. The result is 0 or -1 and gives no ordering. The same attributes in another order count as
// different.
int xmlnode_cmp(xmlnode_t* a, xmlnode_t* b)
{
    for (; a || b; a = a->next, b = b->next) {
        if (!a || !b || a->type != b->type) return -1;
        switch (a->type) {
        case NTYPE_ATTRIB:
            if (j_strcmp(a->name, b->name) != 0 || j_strcmp(a->data, b->data) != 0) return -1;
            break;
        case NTYPE_CDATA: {
            // Reading joins the pieces on both sides and so changes data_sz and next. It has to
            // come before the size test and the step to the next node; "a" plus "bc" then equals
            // "abc".
            const char* textA = xmlnode_get_data(a);
            const char* textB = xmlnode_get_data(b);
            if (a->data_sz != b->data_sz || (a->data_sz > 0 && memcmp(textA, textB, a->data_sz) != 0))
                return -1;
            break;
        }
        case NTYPE_TAG:
            if (j_strcmp(a->name, b->name) != 0 || xmlnode_cmp(a->firstattrib, b->firstattrib) != 0 ||
                xmlnode_cmp(a->firstchild, b->firstchild) != 0)
                return -1;
            break;
        }
    }
    return 0;
}

// Releases the whole pool and not a subtree, so it makes no difference which node of the tree is
// passed.
void xmlnode_free(xmlnode_t* node)
{
    if (node) pool_free(node->p);
}

char* xmlnode_free_cdata(xmlnode_t* node)
{
    char* data = xmlnode_get_data(node);
    // A tag has no data of its own, so for a tag the first run of text is returned but stays in
    // place.
    if (node && node->data) {
        node->data = nullptr;
        node->data_sz = 0;
    }
    return data;
}

char* xmlnode2str(xmlnode_t* node)
{
    if (!node || node->type != NTYPE_TAG) return nullptr;
    spool s = spool_new(node->p);
    // Depth first without recursion, so deep documents cannot exhaust the stack.
    xmlnode_t* cur = node;
    for (;;) {
        if (cur->type == NTYPE_CDATA) {
            spool_add(s, strescape(s->p, cur->data));
        } else if (cur->type == NTYPE_TAG) {
            add_open_tag(s, cur);
            if (cur->firstchild) {
                spool_add(s, ">");
                cur = cur->firstchild;
                // The end tag is written later, when the loop below climbs back from the last
                // child.
                continue;
            }
            spool_add(s, "/>");
        }
        for (;;) {
            // Tested before next and parent, so siblings of the starting node are not written and
            // the climb does not pass it. For a holding b and then text, the walk goes a, b, text,
            // then up to a, writes its end tag and stops.
            if (cur == node) return spool_print(s);
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            spooler(s, "</", cur->name, ">", s);
        }
    }
}

char* xmlnode2tstr(xmlnode_t* node)
{
    char* text = xmlnode2str(node);
    if (!text) return nullptr;
    return spools(node->p, text, "\n", node->p);
}
