#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace Engine {

// Shared between an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
    bool alive = true;
};

// Base of everything that can be destroyed: scene objects and components.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    uint64_t GetInstanceID() const { return id_; }
    const std::shared_ptr<LifeToken>& lifeToken() const { return life_; }
    bool alive() const { return life_->alive; }

protected:
    friend class SceneManager;
    void MarkDead() { life_->alive = false; }
    std::string name_;

private:
    uint64_t id_;
    std::shared_ptr<LifeToken> life_;
};

}  // namespace Engine
