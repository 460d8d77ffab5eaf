#pragma once
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class SceneObject;
class Transform;

// A set of scene objects loaded together. Owns its objects; the persistent scene holds the
// objects that survive scene switches.
class Scene {
public:
    explicit Scene(std::string name, bool persistent = false);
    ~Scene();
    const std::string& name() const { return name_; }
    bool persistent() const { return persistent_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<Transform*>& rootTransforms() const { return roots_; }
    std::vector<SceneObject*> GetRootGameObjects() const;
    size_t objectCount() const { return objects_.size(); }
    // Root object by name, or a path below it ("Canvas/UIRoot").
    SceneObject* Find(const std::string& path) const;

private:
    friend class SceneManager;
    friend class SceneObject;
    friend class Transform;
    void Adopt(std::unique_ptr<SceneObject> o);
    std::unique_ptr<SceneObject> Release(SceneObject* o);

    std::string name_;
    bool persistent_ = false;
    bool loaded_ = false;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<Transform*> roots_;
};

}  // namespace Engine
