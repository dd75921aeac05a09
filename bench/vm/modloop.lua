-- A numeric loop over locals with %, // and whole multiplication.
local function work()
  local s = 0
  local i = 0
  while i < 30000000 do
    s = s + (i * 7) % 13 + i // 3
    i = i + 1
  end
  return s
end

dofile((arg[0]:match("(.*/)") or "./") .. "timing.lua")(work)
