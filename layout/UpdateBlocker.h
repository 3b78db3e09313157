#pragma once

// Marks a stretch of updates made by the program itself, such as refilling a drop-down, so that the change
// handlers they set off can tell them from the user's changes and return at once. Blocks nest: pending() holds
// until the outermost block has ended, also when an exception leaves it.
class UpdateBlocker {
public:
    class [[nodiscard]] Block {
    public:
        explicit Block(UpdateBlocker& blocker) : blocker(blocker) { ++blocker.depth; }
        ~Block() { --blocker.depth; }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

    private:
        UpdateBlocker& blocker;
    };

    UpdateBlocker() = default;
    UpdateBlocker(const UpdateBlocker&) = delete;
    UpdateBlocker& operator=(const UpdateBlocker&) = delete;

    // pending() is true until the returned block goes out of scope.
    Block block() { return Block(*this); }
    bool pending() const { return depth > 0; }

private:
    unsigned depth = 0;
};
