// Memory views of lists. A view keeps its list alive and reaches the elements through the list's
// current buffer, so a view can never read freed memory; while a buffer taken from a view is held
// (numpy.frombuffer, memoryview), the list refuses to move its buffer.
#pragma once
#include "kalvor/data_structures/lists/core_lists/overridable.hpp"

#include <cstring>

namespace kalvor::core_lists {

// Gives Python a sequence and a writable buffer over a list's elements, flattened into items.
// MemoryViews<C> fills one static table of functions per list class, and getMemoryView joins that
// table to a strong reference to the list. A single non-template Python type then serves the list
// classes by calling through the table. Each access asks for the current buffer and length, while
// the item count stays as it was at creation. ready() has to succeed before a view is made.
struct ViewOperations {
    const char* format;
    Py_ssize_t itemSize;
    Py_ssize_t itemsPerElement;
    void* (*data)(PyObject* list);
    Py_ssize_t (*length)(PyObject* list);  // in elements
    // Points at the list's own counter of held buffers, so getBuffer and releaseBuffer can change
    // it in place.
    Py_ssize_t* (*exports)(PyObject* list);
    PyObject* (*read)(const void* item);
    bool (*write)(PyObject* value, void* item);
};

struct ListViewObject {
    PyObject_HEAD
    PyObject* list;
    const ViewOperations* operations;
    Py_ssize_t items;  // fixed when the view is made
};

inline PyTypeObject ListViewType =
    kv::makeType("kalvor.data_structures.lists.core_lists.ListMemoryView", sizeof(ListViewObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);

namespace view {

inline ListViewObject* self(PyObject* object) { return reinterpret_cast<ListViewObject*>(object); }

// Items available now: the view's own count, cut to what the list still holds.
inline Py_ssize_t available(ListViewObject* view) {
    Py_ssize_t now = view->operations->length(view->list) * view->operations->itemsPerElement;
    // A view made over 4 elements of 3 items has 12 items. If the list shrinks to 2 elements, 6
    // are available; if it grows to 10, still 12.
    return now < view->items ? now : view->items;
}

// The interpreter has already added the length to a negative index.
inline char* itemAddress(ListViewObject* view, Py_ssize_t index) {
    if (index < 0 || index >= view->items) {
        PyErr_SetString(PyExc_IndexError, "index out of range");
        return nullptr;
    }
    // Passing the first check only proves that the index was valid when the view was made. This
    // one keeps the address inside the list's present length.
    if (index >= available(view)) {
        PyErr_SetString(PyExc_IndexError, "index out of range: the list has become shorter");
        return nullptr;
    }
    return static_cast<char*>(view->operations->data(view->list)) + index * view->operations->itemSize;
}

// Reports the fixed count even after the list has shrunk, so an index below it can still raise
// IndexError.
inline Py_ssize_t length(PyObject* object) { return self(object)->items; }

inline PyObject* item(PyObject* object, Py_ssize_t index) {
    char* address = itemAddress(self(object), index);
    return address ? self(object)->operations->read(address) : nullptr;
}

inline int assignItem(PyObject* object, Py_ssize_t index, PyObject* value) {
    // The interpreter uses this same slot for `del view[i]`, passing a null value.
    if (value == nullptr) {
        PyErr_SetString(PyExc_TypeError, "cannot delete memory view items");
        return -1;
    }
    ListViewObject* view = self(object);
    // Convert first: a conversion may run Python code that changes the list.
    alignas(16) unsigned char converted[16];
    if (!view->operations->write(value, converted)) return -1;
    char* address = itemAddress(view, index);
    if (address == nullptr) return -1;
    // One item must fit the 16 bytes of the temporary. A failed conversion or a bad index has
    // already returned, so the list is left untouched in those cases.
    std::memcpy(address, converted, view->operations->itemSize);
    return 0;
}

inline int getBuffer(PyObject* object, Py_buffer* buffer, int flags) {
    ListViewObject* view = self(object);
    // Shape and strides must outlive this call, so one allocation holds both: entry 0 is the item
    // count, entry 1 the step in bytes. It travels in `internal` until releaseBuffer frees it.
    auto* layout = static_cast<Py_ssize_t*>(PyMem_Malloc(2 * sizeof(Py_ssize_t)));
    if (layout == nullptr) {
        PyErr_NoMemory();
        return -1;
    }
    // Counts what the list holds now, not the view's fixed count. With 6 items of 8 bytes, len
    // becomes 48.
    layout[0] = available(view);
    layout[1] = view->operations->itemSize;
    buffer->buf = view->operations->data(view->list);
    // This reference keeps the view, and through it the list, alive while the buffer is held. The
    // interpreter drops it after releaseBuffer.
    buffer->obj = Py_NewRef(object);
    buffer->len = layout[0] * layout[1];
    buffer->itemsize = layout[1];
    buffer->readonly = 0;
    buffer->ndim = 1;
    buffer->format = (flags & PyBUF_FORMAT) ? const_cast<char*>(view->operations->format) : nullptr;
    // PyBUF_STRIDES contains the PyBUF_ND bit, so the whole mask is compared; a plain bit test
    // would take a shape request for a strides request.
    buffer->shape = (flags & PyBUF_ND) == PyBUF_ND ? &layout[0] : nullptr;
    buffer->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? &layout[1] : nullptr;
    buffer->suboffsets = nullptr;
    buffer->internal = layout;
    // Counted last, when nothing can fail any more, so that each increment is matched by one
    // releaseBuffer.
    ++*view->operations->exports(view->list);
    return 0;
}

inline void releaseBuffer(PyObject* object, Py_buffer* buffer) {
    ListViewObject* view = self(object);
    --*view->operations->exports(view->list);
    PyMem_Free(buffer->internal);
}

inline int traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(self(object)->list);
    return 0;
}

inline void release(PyObject* object) {
    // Untracked first, so the collector cannot visit the view while it is being taken apart.
    PyObject_GC_UnTrack(object);
    Py_CLEAR(self(object)->list);
    PyObject_GC_Del(object);
}

inline PyObject* representation(PyObject* object) {
    ListViewObject* view = self(object);
    return PyUnicode_FromFormat("<memory view of %s, %zd items of '%s'>", Py_TYPE(view->list)->tp_name,
                                view->items, view->operations->format);
}

inline PySequenceMethods sequence{};
inline PyBufferProcs buffer{};

inline bool ready() {
    sequence.sq_length = length;
    sequence.sq_item = item;
    sequence.sq_ass_item = assignItem;
    buffer.bf_getbuffer = getBuffer;
    buffer.bf_releasebuffer = releaseBuffer;
    ListViewType.tp_as_sequence = &sequence;
    ListViewType.tp_as_buffer = &buffer;
    ListViewType.tp_dealloc = release;
    ListViewType.tp_traverse = traverse;
    ListViewType.tp_repr = representation;
    // Without this flag Python code cannot subclass the view type.
    ListViewType.tp_flags &= ~Py_TPFLAGS_BASETYPE;
    return PyType_Ready(&ListViewType) == 0;
}

}  // namespace view

template <class C>
struct MemoryViews {
    using E = ElementOf<C>;
    using List = ListOf<C>;
    using Item = typename C::ViewItem::Value;

    static void* data(PyObject* list) { return asList<C>(list)->data; }
    static Py_ssize_t length(PyObject* list) { return asList<C>(list)->length; }
    static Py_ssize_t* exports(PyObject* list) { return &asList<C>(list)->exports; }
    static PyObject* read(const void* item) {
        // Copied through a local value, so the item's address needs no particular alignment.
        Item value;
        std::memcpy(&value, item, sizeof(Item));
        return C::ViewItem::toPyNumber(&value);
    }
    static bool write(PyObject* value, void* item) {
        return C::ViewItem::from(value, static_cast<Item*>(item));
    }

    static inline const ViewOperations operations{
        C::viewFormat, sizeof(Item), C::viewItems, data, length, exports, read, write};

    static PyObject* pyGetMemoryView(PyObject* self, PyObject*) {
        // Python's attribute look-up has already chosen this method, so dispatch is skipped.
        // Otherwise an override that calls the base method would be called again without end.
        return getMemoryView(asList<C>(self), true);
    }
    static PyObject* getMemoryView(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = runOverride(self->object(), names.getMemoryView, pyGetMemoryView))
                return *result;
        // A class with zero view items has no view. The check is at compile time, so the size
        // assertion in the other branch is not applied to such a class.
        if constexpr (C::viewItems == 0) {
            return kv::raise(PyExc_NotImplementedError, "Cannot create memoryview for this type");
        } else {
            static_assert(sizeof(E) == C::viewItems * sizeof(Item), "a view covers whole elements");
            if (self->data == nullptr) return kv::raise(PyExc_ValueError, "list has no element buffer");
            auto* view = PyObject_GC_New(ListViewObject, &ListViewType);
            if (view == nullptr) return nullptr;
            view->list = Py_NewRef(self->object());
            // The table is static, so the view can hold a bare pointer to it.
            view->operations = &operations;
            view->items = self->length * C::viewItems;
            // Tracked only once the list is set: the new object's fields start uninitialised, and
            // the collector may traverse it from here on.
            PyObject_GC_Track(view);
            return reinterpret_cast<PyObject*>(view);
        }
    }

    static void fill(TableOf<C>& table) { table.getMemoryView = getMemoryView; }
    static void methods(std::vector<PyMethodDef>& out) {
        out.push_back({"getMemoryView", pyGetMemoryView, METH_NOARGS, nullptr});
    }
};

}  // namespace kalvor::core_lists
