/*
 * Owns the scene's objects and templates, calls their components' hooks, and drives delayed calls
 * and coroutine routines. While a build is open, awake is held back in pendingAwake_ and the
 * outermost endBuild delivers it. Destruction has two stages: destroyNow and destroyComponentNow
 * run the hooks, mark things dead and move them to a graveyard, and flushDestroyed later frees the
 * memory. Cancelled calls and dead routines are likewise first marked and then erased in that
 * flush, so raw pointers and indices held by a running pass depend on no flush happening in the
 * middle of it.
 */
#include "platform/core/world_internal.h"

#include <algorithm>
#include <cassert>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace ob {

// One entry of invocations_, either a named operation on a component or a delayed destroy. A
// delayed destroy leaves owner null and op empty, so cancelInvoke, which matches on owner, does
// not touch it.
struct World::Invocation {
  Component* owner = nullptr;
  // Tells whether owner still exists; it is checked before the raw owner pointer is used.
  std::shared_ptr<Lifeline> life;
  std::string op;
  double due = 0.0;
  float repeat = -1.0f;     // Seconds between repeats; negative: once
  // Breaks ties between equal due times, so calls run in the order they were scheduled.
  long long seq = 0;
  // Marks the entry to be skipped; flushDestroyed erases it later, because runScheduledCalls may
  // still hold a pointer to it.
  bool cancelled = false;
  Ref<GameObject> destroyTarget;   // Set for a delayed destroy instead of an operation
};

// One started coroutine. The entry holds the bare handle taken with release(), so finishRoutine or
// the World destructor must destroy the frame.
struct World::RoutineEntry {
  RoutineId id = 0;
  Component* owner = nullptr;
  std::shared_ptr<Lifeline> life;
  Routine::Handle handle;
  RoutineId parent = 0;     // The routine awaiting this one, if any
  // Finished or stopped; the entry stays in routines_ until the next flush.
  bool dead = false;
  // True while the coroutine body is on the call stack; its frame must not be destroyed during
  // that time.
  bool running = false;
};

namespace {
const Engine::Clock& clk() { return Engine::current().clock(); }
}  // namespace

World::World() = default;

// Coroutine handles do not free their frames by themselves, so those still suspended are destroyed
// here.
World::~World() {
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
}

World& World::current() { return Engine::current().world(); }
World* World::currentOrNull() {
  Engine* e = Engine::currentOrNull();
  return e ? &e->world() : nullptr;
}

// ---- Creation ----

GameObject* World::create(std::string name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = obj.get();
  // A child of a template is itself a template. It goes to templates_, out of reach of find, and
  // is neither queued for awake nor reported as a scene change.
  if (parent && parent->isTemplate_) {
    raw->isTemplate_ = true;
    raw->slot_ = templates_.size();
    templates_.push_back(std::move(obj));
  } else {
    // slot_ is the object's index in its list, taken before the push. destroyNow relies on it to
    // reach the owning pointer without a search.
    raw->slot_ = objects_.size();
    objects_.push_back(std::move(obj));
    if (building()) pendingAwake_.push_back(raw);
    sceneChanged();
  }
  if (parent) {
    raw->transform_.parent_ = parent;
    parent->transform_.children_.push_back(raw);
    raw->refreshActiveInHierarchy(parent->activeInHierarchy_);
  }
  return raw;
}

GameObject* World::createTemplate(std::string name) {
  auto obj = std::make_unique<GameObject>(std::move(name));
  obj->isTemplate_ = true;
  GameObject* raw = obj.get();
  raw->slot_ = templates_.size();
  templates_.push_back(std::move(obj));
  return raw;
}

// Outside a build, an active owner gets awake and then onEnable at once. With an inactive owner
// nothing runs here, and awaken catches up when the object is activated.
void World::componentAdded(Component& c) {
  sceneChanged();
  if (building()) return;   // endBuild awakens the whole scene
  if (c.owner_->activeInHierarchy_) {
    c.awoken_ = true;
    c.awake();
    // awake() may have destroyed or disabled the component, or deactivated its object, so all
    // three are checked again.
    if (c.alive() && c.enabled_ && c.owner_->activeInHierarchy_) enableComponent(c);
  }
}

namespace {
// Copies the objects without their components, in pre-order, and records each pair in ctx.copies.
// Each copy is created without a parent, so instantiating a template yields ordinary objects in
// objects_.
GameObject* copyTree(const GameObject& from, GameObject* parent, World& w, CloneContext& ctx,
                     std::vector<GameObject*>& made, bool isRoot) {
  GameObject* to = w.create(isRoot ? from.name + "(Clone)" : from.name, nullptr);
  ctx.copies[&from] = to;
  to->tag = from.tag;
  to->layer = from.layer;
  to->transform().setLocalPosition(from.transform().localPosition());
  to->transform().setLocalRotation(from.transform().localRotation());
  to->transform().setLocalScale(from.transform().localScale());
  if (parent) to->transform().setParent(&parent->transform(), false);
  if (!from.activeSelf()) to->setActive(false);
  made.push_back(to);
  for (int i = 0; i < from.transform().childCount(); ++i)
    copyTree(from.transform().child(i).gameObject(), to, w, ctx, made, false);
  return to;
}
}  // namespace

// Awake waits until the copies have their components, references, parent and placement, so it sees
// the finished tree. Inside an outer build the copies stay in pendingAwake_ and that build's end
// awakens them.
GameObject* World::instantiate(const GameObject& original, GameObject* parent, const Vec3* position,
                               const Quat* rotation) {
  if (!original.alive()) {
    log::warning("instantiate: the original object no longer exists");
    return nullptr;
  }
  // Copy objects first while holding back awake, then components, then re-point references.
  ++buildDepth_;
  const std::size_t awakeMark = pendingAwake_.size();
  CloneContext ctx;
  std::vector<GameObject*> made;
  GameObject* root = copyTree(original, nullptr, *this, ctx, made, true);
  std::vector<const GameObject*> sources;
  // sources must line up with made index by index. Children are pushed last to first so that the
  // first is popped first: for A with children B and C, and D under B, both lists read A, B, D, C.
  std::vector<const GameObject*> stack{&original};
  while (!stack.empty()) {   // Same pre-order as copyTree
    const GameObject* s = stack.back();
    stack.pop_back();
    sources.push_back(s);
    for (int i = s->transform().childCount() - 1; i >= 0; --i) stack.push_back(&s->transform().child(i).gameObject());
  }
  // Set only while components are being copied, and cleared before references are re-pointed.
  currentCloneContext() = &ctx;
  for (std::size_t i = 0; i < made.size(); ++i) {
    for (const auto& c : sources[i]->components()) {
      if (!c->alive()) continue;
      std::unique_ptr<Component> copy = c->copier_(*c);
      copy->copier_ = c->copier_;
      copy->owner_ = made[i];
      ctx.copies[c.get()] = copy.get();
      made[i]->components_.push_back(std::move(copy));
    }
  }
  currentCloneContext() = nullptr;
  sceneChanged();   // The copies' components went straight into their lists
  // Runs after every component has been copied, since a reference may lead to an object or
  // component that comes later in the tree.
  for (RefBase* r : ctx.refs) r->repointAfterClone(ctx);

  // The root is attached only now. If parent lies inside the original, attaching it earlier would
  // let the walk over the original run into the copy.
  if (parent) root->transform().setParent(&parent->transform(), false);
  if (position) root->transform().setPosition(*position);
  if (rotation) root->transform().setRotation(*rotation);
  --buildDepth_;
  if (!building()) {
    // Drops the entries create() queued for these copies, as the loop below awakens them directly.
    pendingAwake_.resize(awakeMark);
    for (GameObject* o : made)
      if (o->alive() && o->activeInHierarchy_) awaken(*o);
  }
  return root;
}

// ---- Building ----

void World::beginBuild() { ++buildDepth_; }

// Builds nest, and only the outermost end awakens anything. An object may be listed twice, by
// create and by activityChanged; awaken tolerates that because awoken_ and enabledCalled_ stop a
// second call.
void World::endBuild() {
  assert(buildDepth_ > 0);
  if (--buildDepth_ > 0) return;
  std::vector<GameObject*> list;
  // Swapped out first, so that a build opened from an awake() fills a fresh list instead of the
  // one being walked.
  list.swap(pendingAwake_);
  for (GameObject* o : list)
    if (o->alive() && o->activeInHierarchy_) awaken(*o);
}

// Closes all nesting levels at once and forgets the queued objects, so they get no awake from this
// build.
void World::abandonBuild() {
  buildDepth_ = 0;
  pendingAwake_.clear();
}

void World::reportContentError(std::string_view message) {
  ++contentErrors_;
  // A string_view need not end in a null character, so the length is passed along.
  log::warning("content error: %.*s", int(message.size()), message.data());
}

// ---- Activity ----

void World::awaken(GameObject& o) {
  // Walked by index with the size read each time, because awake() and onEnable() may add
  // components and reallocate the list.
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    if (!c->alive() || c->destroyPending_) continue;
    if (!c->awoken_) {
      c->awoken_ = true;
      sceneChanged();   // It may start now
      c->awake();
    }
    // A hook may have destroyed or deactivated the object; the remaining components then wait for
    // a later activation.
    if (!o.alive() || !o.activeInHierarchy_) return;
    if (c->alive() && c->enabled_ && !c->enabledCalled_) enableComponent(*c);
  }
}

void World::awakenTree(GameObject& o) {
  if (!o.activeInHierarchy_) return;
  awaken(o);
  for (std::size_t i = 0; i < o.transform_.children_.size(); ++i) awakenTree(*o.transform_.children_[i]);
}

void World::enableComponent(Component& c) {
  // Set before the hook, so that a nested activation or enable change from inside onEnable() does
  // not call it again.
  c.enabledCalled_ = true;
  c.onEnable();
}

void World::disableComponent(Component& c) {
  // Pairs each onDisable with an earlier onEnable; a component that was never enabled gets
  // neither.
  if (!c.enabledCalled_) return;
  c.enabledCalled_ = false;
  c.onDisable();
}

void World::activityChanged(GameObject& o, bool wasActive) {
  if (o.activeInHierarchy_ == wasActive) return;
  sceneChanged();
  if (building()) {
    // Queued for endBuild. An object switched off during a build needs no entry, since endBuild
    // skips inactive ones.
    if (o.activeInHierarchy_) pendingAwake_.push_back(&o);
    return;
  }
  if (o.activeInHierarchy_) {
    awakenTree(o);
    return;
  }
  // Deactivated: every component in the subtree that was running stops.
  std::vector<GameObject*> stack{&o};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      disableComponent(*c);
      cancelAllFor(*c);
    }
    for (GameObject* ch : g->transform_.children_)
      if (!ch->activeInHierarchy_) stack.push_back(ch);
  }
}

void World::componentEnabledChanged(Component& c) {
  sceneChanged();
  // A component not yet awoken is left alone: awaken will call awake first and then look at
  // enabled_.
  if (!c.owner_->activeInHierarchy_ || !c.awoken_ || building()) return;
  if (c.enabled_ && !c.enabledCalled_) enableComponent(c);
  if (!c.enabled_) disableComponent(c);
}

// ---- Destruction ----

void World::destroy(GameObject* o, float delay) {
  if (!o || !o->alive()) return;
  if (o->isTemplate_) {   // Templates go at the next scene unload
    log::warning("destroy: %s is a template", o->name.c_str());
    return;
  }
  if (delay > 0.0f) {
    auto inv = std::make_unique<Invocation>();
    // Due in scaled time, so a delayed destroy stands still while the time scale is 0.
    inv->due = clk().time + delay;
    inv->seq = nextSeq_++;
    inv->destroyTarget = o;
    invocations_.push_back(std::move(inv));
    return;
  }
  // The object stays alive until flushDestroyed, so a repeated request is dropped here instead of
  // queuing it twice.
  if (o->destroyPending_) return;
  o->destroyPending_ = true;
  destroyQueue_.push_back(o);
}

void World::destroy(Component* c) {
  if (!c || !c->alive() || c->destroyPending_) return;
  c->destroyPending_ = true;
  componentDestroyQueue_.push_back(c);
}

void World::destroyImmediate(GameObject* o) {
  if (!o || !o->alive()) return;
  destroyNow(*o);
}

// Takes the whole subtree down in three passes: every component is disabled, then each gets
// onDestroy and is marked, then the objects move to the graveyard. Thus no onDestroy in the tree
// runs before the disabling pass is complete.
void World::destroyNow(GameObject& o) {
  if (Transform* p = o.transform_.parent()) std::erase(p->children_, &o);
  o.transform_.parent_ = nullptr;
  std::vector<GameObject*> tree;
  std::vector<GameObject*> stack{&o};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    tree.push_back(g);
    for (GameObject* ch : g->transform_.children_) stack.push_back(ch);
  }
  for (GameObject* g : tree)
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      disableComponent(*c);
      cancelAllFor(*c);
    }
  for (GameObject* g : tree) {
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (!c->alive()) continue;
      if (c->awoken_) c->onDestroy();
      // Repeated because onDestroy() may have scheduled calls or started routines.
      cancelAllFor(*c);
      c->markDestroyed();
      sceneChanged();   // At once: a later component's onDestroy may search the scene
    }
    g->markDestroyed();
    sceneChanged();
  }
  // Moving the pointer out leaves a null in the list instead of shifting it, so other slots stay
  // right. Destroying B in [A, B, C] gives [A, null, C] with C still at slot 2; the flush packs it
  // to [A, C] and sets C's slot to 1.
  for (GameObject* g : tree) {
    auto& list = g->isTemplate_ ? templates_ : objects_;
    assert(g->slot_ < list.size() && list[g->slot_].get() == g && "an object's slot is out of date");
    graveyard_.push_back(std::move(list[g->slot_]));
    hasNulls_ = true;
  }
}

void World::destroyComponentNow(Component& c) {
  disableComponent(c);
  cancelAllFor(c);
  if (c.awoken_) c.onDestroy();
  cancelAllFor(c);
  c.markDestroyed();
  sceneChanged();
  auto& comps = c.owner_->components_;
  for (auto it = comps.begin(); it != comps.end(); ++it)
    if (it->get() == &c) {
      // Kept until the flush, since the component may be the one whose method is running now.
      componentGraveyard_.push_back(std::move(*it));
      comps.erase(it);
      break;
    }
}

// Loops until both queues are empty, because onDestroy may queue more. Each queue is swapped out
// before its walk so that new requests go to a fresh vector.
void World::flushDestroyed() {
  while (!destroyQueue_.empty() || !componentDestroyQueue_.empty()) {
    std::vector<Component*> comps;
    comps.swap(componentDestroyQueue_);
    for (Component* c : comps)
      if (c->alive()) destroyComponentNow(*c);
    std::vector<GameObject*> objs;
    objs.swap(destroyQueue_);
    for (GameObject* o : objs)
      if (o->alive()) destroyNow(*o);
  }
  graveyard_.clear();
  componentGraveyard_.clear();
  if (hasNulls_) {
    for (auto* list : {&objects_, &templates_}) {
      std::erase_if(*list, [](const auto& p) { return p == nullptr; });
      for (std::size_t i = 0; i < list->size(); ++i) (*list)[i]->slot_ = i;
    }
    hasNulls_ = false;
  }
  std::erase_if(invocations_, [](const auto& i) { return i->cancelled; });
  // A routine that is dead but still running keeps its entry until it has suspended and its frame
  // is destroyed.
  std::erase_if(routines_, [](const auto& r) { return r->dead && !r->running; });
}

// The flag goes on the root because unloadAll looks at roots only; children share their root's
// fate.
void World::keepAcrossLoads(GameObject* o) {
  if (!o || !o->alive()) return;
  if (o->transform_.parent_) {
    log::warning("keepAcrossLoads: %s is not a root object; keeping its root", o->name.c_str());
    while (o->transform_.parent_) o = o->transform_.parent_;
  }
  o->keepAcrossLoads_ = true;
}

void World::unloadScene() {
  unloadAll(false);
}

// Indexing with a fresh size also reaches objects that an onDestroy creates during the walk.
// Templates go even when kept objects stay.
void World::unloadAll(bool includingKept) {
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    GameObject* o = objects_[i].get();
    if (o && o->alive() && !o->transform_.parent_ && (includingKept || !o->keepAcrossLoads_)) destroyNow(*o);
  }
  for (std::size_t i = 0; i < templates_.size(); ++i) {
    GameObject* o = templates_[i].get();
    if (o && o->alive() && !o->transform_.parent_) destroyNow(*o);
  }
  flushDestroyed();
}

// ---- Finding ----

GameObject* World::find(std::string_view path) const {
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) {
    for (const auto& o : objects_)
      if (o && o->alive() && o->activeInHierarchy_ && o->name == path) return o.get();
    return nullptr;
  }
  std::string_view rest = path;
  if (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  const std::size_t s = rest.find('/');
  const std::string_view rootName = rest.substr(0, s);
  for (const auto& o : objects_) {
    if (!o || !o->alive() || o->transform_.parent_ || o->name != rootName) continue;
    Transform* t = s == std::string_view::npos ? &o->transform_ : o->transform_.find(rest.substr(s + 1));
    if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
  }
  return nullptr;
}

std::vector<GameObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o && o->alive() && o->activeInHierarchy_ && o->tag == tag) out.push_back(o.get());
  return out;
}

// Unlike find and findAllWithTag, this includes inactive objects.
std::vector<GameObject*> World::roots() const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o && o->alive() && !o->transform_.parent_) out.push_back(o.get());
  return out;
}

int World::liveObjectCount() const {
  int n = 0;
  // Slots emptied by destroyNow stay null until the flush, so each entry is tested before use.
  for (const auto& o : objects_)
    if (o && o->alive()) ++n;
  return n;
}

// ---- Frame hooks ----


void World::runFixedUpdate() {
  forEachRunning([](Component& c) {
    // A component whose start() has not run yet is skipped; start comes from runStartAndUpdate.
    if (c.started_) c.fixedUpdate();
  });
}

void World::runStartAndUpdate() {
  // Only a scene change (an object or component added, switched on, awoken) can bring a component
  // that has not started into the running set, so without one the start pass has nothing to do.
  if (startsPending_) {
    startsPending_ = false;   // Set again by any change during the pass
    forEachRunning([](Component& c) {
      if (!c.started_ && c.awoken_) {
        c.started_ = true;
        c.start();
      }
    });
  }
  // A separate pass, so the starts of the pass above come before the first update. A component
  // that appears during the updates is still unstarted and waits for a later start pass.
  forEachRunning([](Component& c) {
    if (c.started_) c.update();
  });
}

void World::runLateUpdate() {
  forEachRunning([](Component& c) {
    if (c.started_) c.lateUpdate();
  });
}

// ---- Scheduled calls ----

void World::invoke(Component& c, std::string_view op, float delay, float repeat) {
  auto inv = std::make_unique<Invocation>();
  inv->owner = &c;
  inv->life = c.lifeline();
  inv->op = std::string(op);
  inv->due = clk().time + std::max(0.0f, delay);
  inv->repeat = repeat;
  inv->seq = nextSeq_++;
  invocations_.push_back(std::move(inv));
}

// An empty op matches every operation of the component.
void World::cancelInvoke(const Component& c, std::string_view op) {
  for (auto& inv : invocations_)
    if (inv->owner == &c && (op.empty() || inv->op == op)) inv->cancelled = true;
}

// A one-shot call is marked cancelled before it runs, so from inside its own operation this
// returns false, while for a repeating one it returns true.
bool World::isInvoking(const Component& c, std::string_view op) const {
  for (const auto& inv : invocations_)
    if (!inv->cancelled && inv->owner == &c && inv->op == op) return true;
  return false;
}

// Runs the due calls in order of due time, then resumes waiting routines. Nothing runs while time
// is frozen.
void World::runScheduledCalls() {
  if (clk().scale <= 0.0f) return;
  const double now = clk().time;
  // Collected before any call is made, so a call scheduled with delay 0 from inside an operation
  // waits for the next pass. The pointers survive growth of invocations_ because the entries are
  // held by unique_ptr.
  std::vector<Invocation*> due;
  for (auto& inv : invocations_)
    if (!inv->cancelled && inv->due <= now) due.push_back(inv.get());
  std::sort(due.begin(), due.end(), [](const Invocation* a, const Invocation* b) {
    return a->due != b->due ? a->due < b->due : a->seq < b->seq;
  });
  for (Invocation* inv : due) {
    if (inv->cancelled) continue;
    if (!inv->op.empty()) {
      if (!inv->life->target) {
        inv->cancelled = true;
        continue;
      }
      // Updated before the call, so an operation can cancel its own repeats. The step is added to
      // the old due time, not to now: due 1.0 with repeat 0.5, run at 2.1, becomes 1.5 and runs
      // again next pass, one call per pass until caught up. A repeat of 0 runs once.
      if (inv->repeat > 0.0f) inv->due += inv->repeat;
      else inv->cancelled = true;
      if (!inv->owner->receiveMessage(inv->op))
        log::warning("scheduled call: %s has no operation \"%s\"", inv->owner->gameObject().name.c_str(), inv->op.c_str());
    } else {
      inv->cancelled = true;
      destroy(inv->destroyTarget.get(), 0.0f);
    }
  }
  resumeWhere(WaitKind::Seconds);
  resumeWhere(WaitKind::NextFrame);
}

// ---- Routines ----

RoutineId World::startRoutine(Component& c, Routine r) {
  if (!c.owner_ || !c.owner_->activeInHierarchy_ || !c.alive()) {
    log::warning("startRoutine: %s is inactive; the routine does not start", c.owner_ ? c.owner_->name.c_str() : "?");
    return 0;
  }
  auto e = std::make_unique<RoutineEntry>();
  e->id = nextRoutine_++;
  e->owner = &c;
  e->life = c.lifeline();
  e->handle = r.release();
  const RoutineId id = e->id;
  routines_.push_back(std::move(e));
  resumeRoutine(routines_.size() - 1);
  return id;
}

// Registers the awaited routine and links both ways: the parent's promise names the child, the
// child's entry names the parent. Sharing owner and lifeline makes stopAllRoutines end both.
void World::childRoutine(Routine::Handle parent, Routine child) {
  RoutineEntry* p = nullptr;
  for (auto& r : routines_)
    if (r->handle == parent) p = r.get();
  assert(p && "a routine awaited another outside the engine");
  parent.promise().wait = WaitKind::Child;
  auto e = std::make_unique<RoutineEntry>();
  e->id = nextRoutine_++;
  e->owner = p->owner;
  e->life = p->life;
  e->handle = child.release();
  e->parent = p->id;
  parent.promise().child = e->id;
  routines_.push_back(std::move(e));
  // The child starts running once the parent has fully suspended (see resumeRoutine).
}

// Runs one routine until it suspends or ends, then does what that calls for. The index must still
// name the same entry afterwards, so routines_ may grow during the resume but must not be
// compacted.
void World::resumeRoutine(std::size_t index) {
  RoutineEntry* e = routines_[index].get();
  if (e->dead || !e->life->target) {
    e->dead = true;
    return;
  }
  e->running = true;
  const std::size_t before = routines_.size();
  e->handle.resume();
  e = nullptr;   // routines_ may have grown
  RoutineEntry& self = *routines_[index];
  self.running = false;
  // dead is set here if the routine was stopped from within its own body; finishRoutine could not
  // destroy the frame then and does it now.
  if (self.handle.done() || self.dead) {
    finishRoutine(self.id);
    return;
  }
  if (self.handle.promise().wait == WaitKind::Child) {
    // Start the child that was just registered.
    for (std::size_t i = before; i < routines_.size(); ++i)
      if (routines_[i]->id == self.handle.promise().child) {
        resumeRoutine(i);
        break;
      }
  }
}

void World::finishRoutine(RoutineId id) {
  for (std::size_t i = 0; i < routines_.size(); ++i) {
    RoutineEntry& r = *routines_[i];
    if (r.id != id) continue;
    // Worked out before dead is set. Only a routine that ran to its end wakes its parent; a
    // stopped one does not.
    const bool completed = r.handle && r.handle.done() && !r.dead;
    r.dead = true;
    if (r.running) return;   // Destroyed once it suspends
    if (r.handle) {
      r.handle.destroy();
      r.handle = {};
    }
    if (!completed || r.parent == 0) return;
    const RoutineId parent = r.parent;
    for (std::size_t j = 0; j < routines_.size(); ++j)
      if (routines_[j]->id == parent && !routines_[j]->dead) {
        // Cleared first, so the old Child wait is not seen again if the parent suspends without
        // awaiting another routine.
        routines_[j]->handle.promise().wait = WaitKind::None;
        resumeRoutine(j);
        return;
      }
    return;
  }
}

void World::resumeWhere(WaitKind kind) {
  if (clk().scale <= 0.0f) return;
  // The count is fixed up front, so routines started during the pass are not visited by it.
  const std::size_t n = routines_.size();
  const long long frame = clk().frame;
  const double now = clk().time;
  for (std::size_t i = 0; i < n; ++i) {
    RoutineEntry& r = *routines_[i];
    if (r.dead || r.running || !r.handle) continue;
    const Routine::promise_type& p = r.handle.promise();
    if (p.wait != kind) continue;
    // The frame test keeps a routine from resuming twice in one frame: a wait stamped frame 10 is
    // ready from frame 11, even if its time is already up.
    const bool ready = kind == WaitKind::Seconds ? (p.frame < frame && p.until <= now)
                       : kind == WaitKind::NextFrame ? p.frame < frame
                                                     : true;
    if (ready) resumeRoutine(i);
  }
}

void World::runFixedStepRoutines() { resumeWhere(WaitKind::FixedStep); }
void World::runEndOfFrameRoutines() { resumeWhere(WaitKind::EndOfFrame); }

// Only the owner can stop a routine; another component's id is ignored. Children are stopped
// first, and being unfinished they do not wake the parent.
void World::stopRoutine(const Component& c, RoutineId id) {
  for (auto& r : routines_)
    if (r->id == id && r->owner == &c && !r->dead) {
      // A child routine goes with its parent.
      for (auto& ch : routines_)
        if (ch->parent == id && !ch->dead) stopRoutine(c, ch->id);
      finishRoutine(id);
      return;
    }
}

// No walk over children is needed, as a child carries the same owner as its parent.
void World::stopAllRoutines(const Component& c) {
  for (std::size_t i = 0; i < routines_.size(); ++i)
    if (routines_[i]->owner == &c && !routines_[i]->dead) finishRoutine(routines_[i]->id);
}

void World::cancelAllFor(const Component& c) {
  cancelInvoke(c, {});
  stopAllRoutines(c);
}

}  // namespace ob
