// Ways of looking at a list: its iterators, its memory views and its text form. Iterators re-read
// the list's length and buffer at every step, so a list that changes while it is walked is walked as
// it is now. A memory view keeps its list alive and reaches the elements through the list's current
// buffer, so a view can never read freed memory; while a buffer taken from a view is held
// (numpy.frombuffer, memoryview), the list refuses to move its buffer.
#pragma once
#include "kalvor/data_structures/lists/core_lists/classes.hpp"

#include <cstring>

namespace kalvor::core_lists {

struct ListIteratorObject {
    PyObject_HEAD
    PyObject* source;
    Py_ssize_t current;
};

template <class C>
struct Iteration {
    using E = ElementOf<C>;

    static ListIteratorObject* self(PyObject* object) {
        return reinterpret_cast<ListIteratorObject*>(object);
    }

    static constexpr kv::Signature<1> signature{C::iteratorName.text, {"source"}, 1};

    static PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        std::array<PyObject*, 1> given;
        if (!signature.bind(args, kwargs, given)) return nullptr;
        if (!isList<C>(given[0])) return kv::raiseArgumentType("source", typeOf<C>(), given[0]);
        PyObject* object = type->tp_alloc(type, 0);
        if (object == nullptr) return nullptr;
        self(object)->source = Py_NewRef(given[0]);
        self(object)->current = 0;
        return object;
    }

    static PyObject* next(PyObject* object) {
        ListIteratorObject* iterator = self(object);
        if (iterator->source == Py_None || iterator->source == nullptr) return nullptr;
        auto* list = asList<C>(iterator->source);
        if (iterator->current >= list->length) return nullptr;  // StopIteration without arguments
        // A copy: making the object may run Python code that moves the buffer. The class's own
        // conversion is what its toPyObject slot holds, called here without the indirection.
        E element = list->data[iterator->current++];
        return C::Conversion::toPy(&element);
    }

    static int traverse(PyObject* object, visitproc visit, void* arg) {
        Py_VISIT(self(object)->source);
        return 0;
    }

    static int clear(PyObject* object) {
        PyObject* old = self(object)->source;
        self(object)->source = Py_NewRef(Py_None);
        Py_XDECREF(old);
        return 0;
    }

    static void release(PyObject* object) {
        PyObject_GC_UnTrack(object);
        Py_CLEAR(self(object)->source);
        Py_TYPE(object)->tp_free(object);
    }

    // The list's __iter__: a new iterator made by calling the iterator class with the list.
    static PyObject* iterate(PyObject* list) {
        return PyObject_CallOneArg(kv::asObject(&State<C>::iteratorType), list);
    }
};

struct ViewOperations {
    const char* format;
    Py_ssize_t itemSize;
    Py_ssize_t itemsPerElement;
    void* (*data)(PyObject* list);
    Py_ssize_t (*length)(PyObject* list);  // in elements
    Py_ssize_t* (*exports)(PyObject* list);
    PyObject* (*read)(const void* item);
    bool (*write)(PyObject* value, void* item);
};

struct ListViewObject {
    PyObject_HEAD
    PyObject* list;
    const ViewOperations* operations;
    Py_ssize_t items;  // fixed when the view is made; a shorter list shows fewer
};

inline PyTypeObject ListViewType =
    kv::makeType(kv::qualified<kModule, "ListMemoryView">, sizeof(ListViewObject),
                 Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC);

namespace view {

inline ListViewObject* self(PyObject* object) { return reinterpret_cast<ListViewObject*>(object); }

// Items available now: the view's own count, cut to what the list still holds.
inline Py_ssize_t available(ListViewObject* view) {
    Py_ssize_t now = view->operations->length(view->list) * view->operations->itemsPerElement;
    return now < view->items ? now : view->items;
}

// The interpreter has already added the length to a negative index.
inline char* itemAddress(ListViewObject* view, Py_ssize_t index) {
    if (index < 0 || index >= view->items) {
        PyErr_SetString(PyExc_IndexError, "index out of range");
        return nullptr;
    }
    if (index >= available(view)) {
        PyErr_SetString(PyExc_IndexError, "index out of range: the list has become shorter");
        return nullptr;
    }
    return static_cast<char*>(view->operations->data(view->list)) + index * view->operations->itemSize;
}

// What the buffer export holds too: a caller that sizes its reads by len() never reads past the list.
inline Py_ssize_t length(PyObject* object) { return available(self(object)); }

inline PyObject* item(PyObject* object, Py_ssize_t index) {
    char* address = itemAddress(self(object), index);
    return address ? self(object)->operations->read(address) : nullptr;
}

inline int assignItem(PyObject* object, Py_ssize_t index, PyObject* value) {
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
    std::memcpy(address, converted, view->operations->itemSize);
    return 0;
}

inline int getBuffer(PyObject* object, Py_buffer* buffer, int flags) {
    ListViewObject* view = self(object);
    auto* layout = static_cast<Py_ssize_t*>(PyMem_Malloc(2 * sizeof(Py_ssize_t)));
    if (layout == nullptr) {
        PyErr_NoMemory();
        return -1;
    }
    layout[0] = available(view);
    layout[1] = view->operations->itemSize;
    buffer->buf = view->operations->data(view->list);
    buffer->obj = Py_NewRef(object);
    buffer->len = layout[0] * layout[1];
    buffer->itemsize = layout[1];
    buffer->readonly = 0;
    buffer->ndim = 1;
    buffer->format = (flags & PyBUF_FORMAT) ? const_cast<char*>(view->operations->format) : nullptr;
    buffer->shape = (flags & PyBUF_ND) == PyBUF_ND ? &layout[0] : nullptr;
    buffer->strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES ? &layout[1] : nullptr;
    buffer->suboffsets = nullptr;
    buffer->internal = layout;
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
    PyObject_GC_UnTrack(object);
    Py_CLEAR(self(object)->list);
    PyObject_GC_Del(object);
}

// The count len() gives.
inline PyObject* representation(PyObject* object) {
    ListViewObject* view = self(object);
    return PyUnicode_FromFormat("<memory view of %s, %zd items of '%s'>", Py_TYPE(view->list)->tp_name,
                                available(view), view->operations->format);
}

// The attributes a memoryview of the view's buffer has, read now: a list that has become shorter
// exports fewer items.
inline PyObject* pyFormat(PyObject* object, void*) {
    return PyUnicode_FromString(self(object)->operations->format);
}
inline PyObject* pyItemSize(PyObject* object, void*) {
    return PyLong_FromSsize_t(self(object)->operations->itemSize);
}
inline PyObject* pyNdim(PyObject*, void*) { return PyLong_FromLong(1); }
inline PyObject* pyShape(PyObject* object, void*) { return Py_BuildValue("(n)", available(self(object))); }
inline PyObject* pyNbytes(PyObject* object, void*) {
    return PyLong_FromSsize_t(available(self(object)) * self(object)->operations->itemSize);
}
inline PyObject* pyReadonly(PyObject*, void*) { Py_RETURN_FALSE; }

// Exactly a memoryview's list, items of format "c" as bytes included.
inline PyObject* pyToList(PyObject* object, PyObject*) {
    kv::Ref exported = kv::Ref::steal(PyMemoryView_FromObject(object));
    if (!exported) return nullptr;
    kv::Ref items = kv::Ref::steal(PyObject_CallMethodNoArgs(exported.get(), names::tolist.get()));
    if (!items) return nullptr;
    kv::Ref released = kv::Ref::steal(PyObject_CallMethodNoArgs(exported.get(), names::release.get()));
    return released ? items.release() : nullptr;
}

}  // namespace view

template <class C>
struct MemoryViews {
    using E = ElementOf<C>;
    using List = ListOf<C>;
    using Item = typename C::MemoryView::Item::Value;

    static void* data(PyObject* list) { return asList<C>(list)->data; }
    static Py_ssize_t length(PyObject* list) { return asList<C>(list)->length; }
    static Py_ssize_t* exports(PyObject* list) { return &asList<C>(list)->exports; }
    static PyObject* read(const void* item) {
        Item value;
        std::memcpy(&value, item, sizeof(Item));
        return C::MemoryView::Item::toPyNumber(&value);
    }
    static bool write(PyObject* value, void* item) {
        return C::MemoryView::Item::from(value, static_cast<Item*>(item));
    }

    static inline const ViewOperations operations{
        C::MemoryView::format, sizeof(Item), C::MemoryView::items, data, length, exports, read, write};

    static PyObject* pyGetMemoryView(PyObject* self, PyObject*) {
        return getMemoryView(asList<C>(self), true);
    }
    static PyObject* getMemoryView(List* self, bool skipDispatch) {
        if (!skipDispatch)
            if (auto result = kv::runOverride(self->object(), names::getMemoryView.get(),
                                              kv::method<pyGetMemoryView>()))
                return *result;
        if constexpr (C::MemoryView::items == 0) {
            return kv::raise(PyExc_NotImplementedError, "Cannot create memoryview for this type");
        } else {
            static_assert(sizeof(E) == C::MemoryView::items * sizeof(Item), "a view covers whole elements");
            if (self->data == nullptr) return kv::raise(PyExc_ValueError, "list has no element buffer");
            auto* view = PyObject_GC_New(ListViewObject, &ListViewType);
            if (view == nullptr) return nullptr;
            view->list = Py_NewRef(self->object());
            view->operations = &operations;
            view->items = self->length * C::MemoryView::items;
            PyObject_GC_Track(view);
            return reinterpret_cast<PyObject*>(view);
        }
    }
};

inline constexpr Py_ssize_t kShownElements = 20;

template <class C>
struct TextForm {
    // "<FloatList [0.5, 1.0]>", or with ", ..." from twenty elements on; the name is the template
    // class's also for a subclass. Elements come through item access on the list itself.
    static PyObject* representation(PyObject* object) {
        const Py_ssize_t length = asList<C>(object)->length;
        const bool cut = length >= kShownElements;
        const Py_ssize_t shown = cut ? kShownElements : length;
        kv::Ref texts = kv::Ref::steal(PyList_New(shown));
        if (!texts) return nullptr;
        for (Py_ssize_t i = 0; i < shown; ++i) {
            kv::Ref item = kv::Ref::steal(PySequence_GetItem(object, i));
            if (!item) return nullptr;
            PyObject* text = PyObject_Str(item.get());
            if (text == nullptr) return nullptr;
            PyList_SET_ITEM(texts.get(), i, text);
        }
        kv::Ref joined = kv::Ref::steal(PyUnicode_Join(names::separator.get(), texts.get()));
        if (!joined) return nullptr;
        return PyUnicode_FromFormat(cut ? "<%s [%U, ...]>" : "<%s [%U]>", C::name, joined.get());
    }

};

}  // namespace kalvor::core_lists
