-- modloop.lua for LuaJIT, which has no floor division: i // 3 of a whole
-- i >= 0 is (i - i % 3) / 3, the quickest form LuaJIT runs.
local function work()
  local s = 0
  local i = 0
  while i < 30000000 do
    s = s + (i * 7) % 13 + (i - i % 3) / 3
    i = i + 1
  end
  return s
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)
