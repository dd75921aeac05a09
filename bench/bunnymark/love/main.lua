-- Bunnymark in LOVE, the peer of the runner's bunnymark game: the same bunnies
-- moved the same way, one draw call each (LOVE batches them).
--   love bench/bunnymark/love BUNNIES FRAMES [WARMUP]
-- Prints "frames F us_per_frame U cpu_us_per_frame C" and quits (C: the
-- processor time of LOVE's process; the X server's share is not in it).
local count, frames, warmup
local bunnies = {}
local image
local played, spent, last = 0, 0, nil
local cpuSpent, cpuLast = 0, nil

function love.load(arg)
  count = tonumber(arg[1]) or 1000
  frames = tonumber(arg[2]) or 120
  warmup = tonumber(arg[3]) or 10
  -- A bunny-sized picture with transparent corners.
  local data = love.image.newImageData(24, 32)
  data:mapPixel(function(x, y)
    local inside = (x - 12) ^ 2 + (y - 20) ^ 2 < 110 or (y < 14 and math.floor(x / 3) % 3 == 1)
    if inside then return 0.98, 0.96, 0.94, 1 end
    return 0, 0, 0, 0
  end)
  image = love.graphics.newImage(data)
  image:setFilter("nearest", "nearest")
  for i = 0, count - 1 do
    local id = 100000 + i
    bunnies[i + 1] = {x = (id * 31) % 800, y = (id * 17) % 240,
                      vx = ((id * 7919) % 1000) / 100 - 5, vy = ((id * 104729) % 1000) / 100 - 5}
  end
  love.graphics.setBackgroundColor(0.5, 0.5, 0.5)
end

function love.update()
  for i = 1, count do
    local b = bunnies[i]
    b.x = b.x + b.vx
    b.y = b.y + b.vy
    b.vy = b.vy + 0.5
    if b.x < 0 then b.x = 0; b.vx = -b.vx end
    if b.x > 800 then b.x = 800; b.vx = -b.vx end
    if b.y > 480 then b.y = 480; b.vy = -b.vy * 0.85 end
    if b.y < 0 then b.y = 0; b.vy = 0 end
  end
end

function love.draw()
  for i = 1, count do
    local b = bunnies[i]
    love.graphics.draw(image, b.x - 12, b.y - 16)
  end
  -- The time from one frame's drawing to the next: update, draw and present.
  local now, cpuNow = love.timer.getTime(), os.clock()
  if last ~= nil and played > warmup then
    spent = spent + (now - last)
    cpuSpent = cpuSpent + (cpuNow - cpuLast)
  end
  last, cpuLast = now, cpuNow
  played = played + 1
  if played > warmup + frames then
    io.write(string.format("frames %d us_per_frame %.1f cpu_us_per_frame %.1f\n", frames, spent / frames * 1e6, cpuSpent / frames * 1e6))
    io.flush()
    love.event.quit()
  end
end
