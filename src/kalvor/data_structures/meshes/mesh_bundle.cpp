// kalvor.data_structures.meshes.mesh_bundle: MeshBundle, the vertices, edges and polygons of one
// mesh, with validation, copying and appending.
#include "kalvor/data_structures/meshes/mesh_bundle.hpp"

#include "kit/kit.hpp"

#include <algorithm>

namespace kalvor::mesh_bundle {
namespace {

using Bundle = MeshBundleObject;

// Implements a Python type that ties three lists together and shares them instead of owning
// private copies. construct keeps the very lists it is given and the getters hand the same objects
// out, so a change made through one holder is seen by the others. Construction checks types only;
// whether indices fit the vertices is tested on request by isValid. append extends the receiver's
// lists through their native tables and then renumbers the new indices in place, and join repeats
// that on a fresh bundle. startUp binds the list classes before the type is published, as
// construct depends on them.
PyTypeObject bundleType = kv::makeType(kv::qualified<kModule, kClassName>, sizeof(Bundle),
                                       Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC);

core_lists::ListClass<Vector3> vectorList;
core_lists::ListClass<core_lists::EdgeIndices> edgeList;
polygon_index_list::PolygonIndexListClass polygonList;

kv::Constant copyName{kv::intern<"copy">};
kv::Constant getMaxIndexName{kv::intern<"getMaxIndex">};

Bundle* asBundle(PyObject* object) { return reinterpret_cast<Bundle*>(object); }

// A given list as it is, None as a new empty list.
PyObject* givenOrEmpty(PyObject* given, PyObject* (*empty)()) {
    // An omitted argument arrives as a null pointer and is treated like None. Both branches yield
    // an owned reference, so construct can steal the result without knowing which was taken.
    if (given == nullptr || given == Py_None) return empty();
    return Py_NewRef(given);
}

// Each call makes a new list, so two bundles built from defaults do not share storage. A failed
// creation stays null through the cast and is caught in construct.
PyObject* emptyVertices() { return reinterpret_cast<PyObject*>(vectorList.create(0)); }
PyObject* emptyEdges() { return reinterpret_cast<PyObject*>(edgeList.create(0)); }
PyObject* emptyPolygons() { return reinterpret_cast<PyObject*>(polygonList.create(0, 0)); }

constexpr kv::Signature<3> signature{kClassName, {"vertices", "edges", "polygons"}, {"None", "None", "None"}};

// Every argument is checked before any list is made.
PyObject* construct(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    std::array<PyObject*, 3> bound;
    if (!signature.bind(args, kwargs, bound)) return nullptr;
    const char* argumentNames[] = {"vertices", "edges", "polygons"};
    PyTypeObject* types[] = {vectorList.type, edgeList.type, polygonList.type};
    // Subclass instances pass, so later calls on the lists may reach overridden methods.
    for (int i = 0; i < 3; ++i)
        if (bound[i] != nullptr && bound[i] != Py_None && !PyObject_TypeCheck(bound[i], types[i]))
            return kv::raiseArgumentType(argumentNames[i], types[i], bound[i]);
    kv::Ref vertices = kv::Ref::steal(givenOrEmpty(bound[0], emptyVertices));
    kv::Ref edges = kv::Ref::steal(givenOrEmpty(bound[1], emptyEdges));
    kv::Ref polygons = kv::Ref::steal(givenOrEmpty(bound[2], emptyPolygons));
    if (!vertices || !edges || !polygons) return nullptr;
    // tp_alloc returns zeroed memory that the collector already tracks. With the lists made
    // beforehand, nothing between here and the three assignments can run a collection or Python
    // code that would meet null fields.
    PyObject* object = type->tp_alloc(type, 0);
    if (object == nullptr) return nullptr;
    asBundle(object)->vertices = reinterpret_cast<Vector3DList*>(vertices.release());
    asBundle(object)->edges = reinterpret_cast<EdgeIndicesList*>(edges.release());
    asBundle(object)->polygons = reinterpret_cast<PolygonIndexListObject*>(polygons.release());
    return object;
}

// These three accessors return borrowed references; a caller that keeps one or hands it to Python
// must take its own.
PyObject* vertices(Bundle* bundle) { return reinterpret_cast<PyObject*>(bundle->vertices); }
PyObject* edges(Bundle* bundle) { return reinterpret_cast<PyObject*>(bundle->edges); }
PyObject* polygons(Bundle* bundle) { return bundle->polygons->object(); }

// No tp_clear: the fields stay valid for native readers, and cycles break at instance dictionaries.
int traverse(PyObject* object, visitproc visit, void* arg) {
    Py_VISIT(vertices(asBundle(object)));
    Py_VISIT(edges(asBundle(object)));
    Py_VISIT(polygons(asBundle(object)));
    return 0;
}

void release(PyObject* object) {
    // Untracking comes first because dropping a list can run arbitrary code, including a
    // collection that would otherwise traverse a half-cleared bundle.
    PyObject_GC_UnTrack(object);
    Py_CLEAR(asBundle(object)->vertices);
    Py_CLEAR(asBundle(object)->edges);
    Py_CLEAR(asBundle(object)->polygons);
    Py_TYPE(object)->tp_free(object);
}

// One getter is instantiated per accessor. It returns a new reference to the live list, not a
// copy.
template <PyObject* (*Field)(Bundle*)>
PyObject* field(PyObject* object, void*) {
    return Py_NewRef(Field(asBundle(object)));
}

// The null setters make the attributes read-only: a script can edit a list's contents but cannot
// put another list in its place.
PyGetSetDef fields[] = {
    {"vertices", kv::slot<field<vertices>>(), nullptr, nullptr, nullptr},
    {"edges", kv::slot<field<edges>>(), nullptr, nullptr, nullptr},
    {"polygons", kv::slot<field<polygons>>(), nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// A bundle of this class from the lists' own copies.
PyObject* pyCopy(PyObject* object, PyObject*) {
    // Copies are requested by method name, so a list subclass's own copy is used. The results pass
    // through construct, which checks their types again; a copy that returned None would become an
    // empty list.
    Bundle* bundle = asBundle(object);
    kv::Ref v = kv::Ref::steal(PyObject_CallMethodNoArgs(vertices(bundle), copyName.get()));
    if (!v) return nullptr;
    kv::Ref e = kv::Ref::steal(PyObject_CallMethodNoArgs(edges(bundle), copyName.get()));
    if (!e) return nullptr;
    kv::Ref p = kv::Ref::steal(PyObject_CallMethodNoArgs(polygons(bundle), copyName.get()));
    if (!p) return nullptr;
    return PyObject_CallFunctionObjArgs(kv::asObject(&bundleType), v.get(), e.get(), p.get(), nullptr);
}

// 1 when the list's largest index is below the vertex count, 0 when not, -1 on an error.
int indicesBelowVertexCount(Bundle* bundle, PyObject* list) {
    // Compares Python integers, so a result of any size is handled without narrowing. With 4
    // vertices, a largest index of 3 gives 1 and a largest index of 4 gives 0.
    kv::Ref largest = kv::Ref::steal(PyObject_CallMethodNoArgs(list, getMaxIndexName.get()));
    if (!largest) return -1;
    // The length is read after getMaxIndex has returned, since an override could have changed the
    // vertices.
    kv::Ref vertexCount = kv::Ref::steal(PyLong_FromSsize_t(bundle->vertices->length));
    if (!vertexCount) return -1;
    return PyObject_RichCompareBool(largest.get(), vertexCount.get(), Py_LT);
}

PyObject* pyIsValid(PyObject* object, PyObject*) {
    Bundle* bundle = asBundle(object);
    // An empty list has no largest index to ask for and counts as valid, so a bundle without edges
    // and polygons is valid even with no vertices.
    if (bundle->edges->length > 0) {
        int below = indicesBelowVertexCount(bundle, edges(bundle));
        if (below <= 0) return below < 0 ? nullptr : Py_NewRef(Py_False);
    }
    if (bundle->polygons->table->getLength(bundle->polygons) > 0) {
        int below = indicesBelowVertexCount(bundle, polygons(bundle));
        if (below <= 0) return below < 0 ? nullptr : Py_NewRef(Py_False);
    }
    return Py_NewRef(Py_True);
}

// Adds `offset` to the entries from `first` on that a step appended, but only to those that really
// are in the list now: an overridden extend may have appended fewer, or none.
template <class Shift>
void shiftAppended(Py_ssize_t first, Py_ssize_t appended, Py_ssize_t length, Shift&& shift) {
    // With first 5 and appended 3, entries 5, 6 and 7 are shifted when the length is 8, but only
    // entry 5 when it is 6. A length of 5 or less shifts nothing.
    Py_ssize_t end = std::min(first + appended, length);
    for (Py_ssize_t k = first; k < end; ++k) shift(k);
}

// Steps in order, none undone when a later one fails. The lists are held for the whole call, as
// an override of extend runs Python code between the steps.
PyObject* append(Bundle* receiver, PyObject* argument) {
    if (!PyObject_TypeCheck(argument, &bundleType))
        return kv::raiseArgumentType("meshBundle", &bundleType, argument);
    Bundle* other = asBundle(argument);
    kv::Ref held[] = {kv::Ref::borrow(vertices(receiver)), kv::Ref::borrow(edges(receiver)),
                      kv::Ref::borrow(polygons(receiver)), kv::Ref::borrow(vertices(other)),
                      kv::Ref::borrow(edges(other)), kv::Ref::borrow(polygons(other))};
    // All offsets and counts are taken before the first extend, which changes them. This also
    // makes appending a bundle to itself work: with 4 vertices and 3 edges, edges 3 to 5 are the
    // new ones and a copied edge (0, 1) becomes (4, 5).
    const auto vertexOffset = static_cast<std::uint32_t>(receiver->vertices->length);
    const Py_ssize_t edgeOffset = receiver->edges->length;
    const Py_ssize_t indexOffset = receiver->polygons->indices->length;
    const Py_ssize_t addedEdges = other->edges->length;
    const Py_ssize_t addedIndices = other->polygons->indices->length;

    Vector3DList* v = receiver->vertices;
    if (!kv::Ref::steal(v->table()->extend(v, vertices(other), false))) return nullptr;
    EdgeIndicesList* e = receiver->edges;
    if (!kv::Ref::steal(e->table()->extend(e, edges(other), false))) return nullptr;
    // e->length is read here, after extend, so the clamp uses the real new length. The lambda
    // likewise fetches e->data at each step, as growing may have moved the buffer.
    shiftAppended(edgeOffset, addedEdges, e->length, [&](Py_ssize_t k) {
        e->data[k].v1 += vertexOffset;
        e->data[k].v2 += vertexOffset;
    });
    PolygonIndexListObject* p = receiver->polygons;
    if (!kv::Ref::steal(p->table->extend(p, polygons(other), false))) return nullptr;
    // Only the flat indices name vertices. polyStarts and polyLengths hold positions and counts,
    // so the vertex offset must not be added to them.
    polygon_index_list::UIntegerList* indices = p->indices;
    shiftAppended(indexOffset, addedIndices, indices->length,
                  [&](Py_ssize_t k) { indices->data[k] += vertexOffset; });
    return kv::newNone();
}

PyObject* pyAppend(PyObject* object, PyObject* argument) { return append(asBundle(object), argument); }

// Always a bundle of this class, whatever class the method is called on.
PyObject* pyJoin(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    if (!kv::noKeywords("join", kwnames)) return nullptr;
    // Starts from three new empty lists, so the first argument is shifted by 0 and each later one
    // by the vertices gathered so far. If an argument fails, the partly filled bundle is dropped
    // and the caller gets only the error.
    kv::Ref joined = kv::Ref::steal(PyObject_CallNoArgs(kv::asObject(&bundleType)));
    if (!joined) return nullptr;
    for (Py_ssize_t i = 0; i < nargs; ++i)
        if (!kv::Ref::steal(append(asBundle(joined.get()), args[i]))) return nullptr;
    return joined.release();
}

PyObject* representation(PyObject* object) {
    Bundle* bundle = asBundle(object);
    Py_ssize_t counts[3];
    PyObject* lists[] = {vertices(bundle), edges(bundle), polygons(bundle)};
    // PyObject_Length honours a subclass's __len__, which may raise; the negative result then
    // passes that error on.
    for (int i = 0; i < 3; ++i)
        if ((counts[i] = PyObject_Length(lists[i])) < 0) return nullptr;
    return PyUnicode_FromFormat("<KV Mesh Bundle Object: Vertices: %zd, Edges: %zd, Polygons: %zd>",
                                counts[0], counts[1], counts[2]);
}

PyMethodDef methods[] = {
    {"copy", kv::method<pyCopy>(), METH_NOARGS, nullptr},
    {"isValid", kv::method<pyIsValid>(), METH_NOARGS, nullptr},
    {"append", kv::method<pyAppend>(), METH_O, nullptr},
    {"join", kv::method<pyJoin>(), METH_FASTCALL | METH_KEYWORDS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

bool startUp(PyObject* module) {
    if (!kv::makeConstants({&copyName, &getMaxIndexName})) return false;
    kv::Sibling coreLists(core_lists::kModule);
    kv::Sibling polygonIndexList(polygon_index_list::kModule);
    if (!vectorList.bind(coreLists, "Vector3DList") || !edgeList.bind(coreLists, "EdgeIndicesList") ||
        !polygonList.bind(polygonIndexList))
        return false;
    // The slots are set before publishClass because a static type derives its dictionary entries
    // and inherited slots from what is filled in when it is readied.
    bundleType.tp_new = kv::slot<construct>();
    bundleType.tp_doc = kv::classDoc<signature>;
    bundleType.tp_dealloc = kv::slot<release>();
    bundleType.tp_traverse = kv::slot<traverse>();
    bundleType.tp_repr = kv::slot<representation>();
    bundleType.tp_methods = methods;
    bundleType.tp_getset = fields;
    return kv::publishClass(module, &bundleType, kClassName);
}

}  // namespace
}  // namespace kalvor::mesh_bundle

KV_MODULE(mesh_bundle, kalvor::mesh_bundle)
